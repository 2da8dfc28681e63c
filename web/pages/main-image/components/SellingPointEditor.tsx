import { CloseOutlined } from '@ant-design/icons';
import { Button, Input, Popover, Space, Tabs, Tag, Typography } from 'antd';
import { useState } from 'react';
import { SELLING_POINT_LIBRARIES, defaultLibraryTab } from '../sellingPointLibraries';
import { BENEFIT_VISUAL_CUES, type BenefitMapping } from '../prompts/vocabulary';
import { MAX_SELLING_POINTS } from '../state';

export interface SellingPointEditorProps {
  points: string[];
  category: string;
  userMappings: BenefitMapping[];
  onChange: (points: string[]) => void;
}

export function SellingPointEditor({ points, category, userMappings, onChange }: SellingPointEditorProps) {
  const [draft, setDraft] = useState('');
  const [open, setOpen] = useState(false);
  const full = points.length >= MAX_SELLING_POINTS;

  const add = (text: string) => {
    const t = text.trim();
    if (!t || full || points.includes(t)) return;
    onChange([...points, t]);
  };

  const phraseList = (phrases: string[]) => (
    <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6, maxWidth: 420 }}>
      {phrases.map((p) => {
        const chosen = points.includes(p);
        return (
          <Tag
            key={p}
            color={chosen ? undefined : 'blue'}
            style={{ cursor: chosen || full ? 'not-allowed' : 'pointer', opacity: chosen ? 0.45 : 1 }}
            onClick={() => !chosen && add(p)}
          >
            {p}
          </Tag>
        );
      })}
    </div>
  );

  const tabs = [
    ...(userMappings.length ? [{ key: 'custom', label: '自定义(' + userMappings.length + ')', children: phraseList(userMappings.map((m) => m.label)) }] : []),
    ...SELLING_POINT_LIBRARIES.map((lib) => ({ key: lib.key, label: lib.label, children: phraseList(lib.phrases) })),
    { key: 'system', label: '系统(' + BENEFIT_VISUAL_CUES.length + ')', children: phraseList(BENEFIT_VISUAL_CUES.map((c) => c.label)) },
  ];

  return (
    <div data-testid="selling-points">
      <Space style={{ width: '100%', justifyContent: 'space-between' }}>
        <Typography.Text strong>卖点列表</Typography.Text>
        <Typography.Text type="secondary">
          {points.length} / {MAX_SELLING_POINTS}
        </Typography.Text>
      </Space>
      {points.length === 0 ? (
        <Typography.Paragraph type="secondary" style={{ fontSize: 12, margin: '6px 0' }}>
          点击「一键分析」自动提取，或点击下方输入框从预设中选择
        </Typography.Paragraph>
      ) : (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 4, margin: '6px 0' }}>
          {points.map((p, i) => (
            <div key={p + i} style={{ display: 'flex', alignItems: 'center', gap: 6, background: '#fafafa', padding: '2px 8px', borderRadius: 4 }}>
              <span style={{ flex: 1 }}>{p}</span>
              <Button
                size="small"
                type="text"
                aria-label={'删除卖点 ' + p}
                icon={<CloseOutlined />}
                onClick={() => onChange(points.filter((_, j) => j !== i))}
              />
            </div>
          ))}
        </div>
      )}
      <Popover
        open={open}
        onOpenChange={setOpen}
        trigger="click"
        title="选择卖点"
        placement="bottomLeft"
        content={
          <Tabs size="small" defaultActiveKey={defaultLibraryTab(category)} items={tabs} style={{ maxWidth: 460 }} />
        }
      >
        <Space.Compact style={{ width: '100%' }}>
          <Input
            maxLength={20}
            value={draft}
            placeholder={full ? '已达上限 8 条' : '点击选择卖点或直接输入'}
            disabled={full}
            onFocus={() => setOpen(true)}
            onChange={(e) => setDraft(e.target.value)}
            onPressEnter={() => {
              add(draft);
              setDraft('');
            }}
          />
          <Button
            disabled={full || !draft.trim()}
            onClick={() => {
              add(draft);
              setDraft('');
            }}
          >
            添加
          </Button>
        </Space.Compact>
      </Popover>
    </div>
  );
}
