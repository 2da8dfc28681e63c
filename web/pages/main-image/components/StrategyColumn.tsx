import { Button, Card, Checkbox, Input, Select, Space, Switch, Tag, Tooltip, Typography } from 'antd';
import { useEffect, useRef, useState } from 'react';
import { OUTPUT_LANGUAGE_OPTIONS } from '../../../presets/promptVocabulary';
import { ScaleReferencePicker, type ScaleReferenceChange } from '../../../kits/generation/ScaleReferencePicker';
import { sortBrandStylesForCategory } from '../prompts/autoChoices';
import type { CopySettings, StrategySettings } from '../prompts/types';
import { AB_STRATEGIES, TARGET_PLATFORMS, getAbStrategy, getBrandStyle } from '../prompts/vocabulary';

export const COPY_POSITIONS = [
  { value: 'top_left', label: '左上角' },
  { value: 'top_right', label: '右上角' },
  { value: 'bottom_left', label: '左下角' },
  { value: 'bottom_right', label: '右下角' },
  { value: 'center', label: '居中' },
  { value: 'auto', label: '自动留白检测（AI）' },
];

export interface StrategyColumnProps {
  strategy: StrategySettings;
  category: string;
  abKeys: string[];
  posterMode: boolean;
  cards: Record<string, string>;
  copywriting: boolean;
  onStrategy: (patch: Partial<StrategySettings>) => void;
  onCopy: (patch: Partial<CopySettings>) => void;
  onAbKeys: (keys: string[]) => void;
  onPosterMode: (on: boolean) => void;
  onCardText: (key: string, text: string) => void;
  onRefreshCard: (key: string) => void;
  onGenerateCopy: () => void;
}

function CardEditor({ abKeys, cards, onCardText, onRefreshCard }: Pick<StrategyColumnProps, 'abKeys' | 'cards' | 'onCardText' | 'onRefreshCard'>) {
  const [current, setCurrent] = useState<string | undefined>(abKeys[0]);
  const [draft, setDraft] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pending = useRef<{ key: string; text: string } | null>(null);
  const save = useRef(onCardText);
  save.current = onCardText;
  const shown = current && abKeys.includes(current) ? current : abKeys[0];

  const flush = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    const p = pending.current;
    pending.current = null;
    if (p) save.current(p.key, p.text);
  };

  // a card regenerated elsewhere (analysis, poster mode) replaces the text being shown
  useEffect(() => {
    if (!pending.current) setDraft(shown ? cards[shown] ?? '' : '');
  }, [shown, cards]);

  useEffect(() => () => flush(), []); // eslint-disable-line react-hooks/exhaustive-deps

  if (!shown) {
    return <Typography.Text type="secondary">请先选择至少一个策略方向</Typography.Text>;
  }
  const label = getAbStrategy(shown)?.label ?? shown;
  return (
    <div data-testid="card-editor">
      <Space style={{ width: '100%', justifyContent: 'space-between', marginBottom: 6 }}>
        <Select
          size="small"
          style={{ minWidth: 140 }}
          value={shown}
          options={abKeys.map((k) => ({ value: k, label: (getAbStrategy(k)?.emoji ?? '') + ' ' + (getAbStrategy(k)?.label ?? k) }))}
          onChange={(k: string) => {
            flush();
            setCurrent(k);
          }}
        />
        <Button
          size="small"
          onClick={() => {
            pending.current = null;
            onRefreshCard(shown);
          }}
        >
          刷新推荐
        </Button>
      </Space>
      <Input.TextArea
        rows={9}
        value={draft}
        placeholder={'编辑「' + label + '」方向的分析内容。这里会作为该方向最终提示词的一部分。'}
        onChange={(e) => {
          setDraft(e.target.value);
          pending.current = { key: shown, text: e.target.value };
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(flush, 500);
        }}
        onBlur={flush}
      />
    </div>
  );
}

export function StrategyColumn(props: StrategyColumnProps) {
  const { strategy, abKeys } = props;
  const allChosen = abKeys.length === AB_STRATEGIES.length;
  const brands = sortBrandStylesForCategory(props.category);
  const brand = getBrandStyle(strategy.brandDNA);
  const copy = strategy.copy;

  return (
    <Card title="策略 & 导演" size="small" data-testid="strategy-column" styles={{ body: { display: 'flex', flexDirection: 'column', gap: 12 } }}>
      <div>
        <Typography.Text strong>目标平台（多选）</Typography.Text>
        <Checkbox.Group
          style={{ display: 'flex', flexWrap: 'wrap', gap: 4, marginTop: 6 }}
          value={strategy.platforms}
          options={TARGET_PLATFORMS.map((p) => ({ value: p.key, label: p.label }))}
          onChange={(v) => props.onStrategy({ platforms: v as string[] })}
        />
      </div>

      <div>
        <Typography.Text strong>输出语言</Typography.Text>
        <Select
          style={{ width: '100%', marginTop: 6 }}
          value={strategy.language}
          options={OUTPUT_LANGUAGE_OPTIONS.mainImage}
          onChange={(v: string) => props.onStrategy({ language: v })}
        />
      </div>

      <div>
        <Typography.Text strong>品牌 DNA</Typography.Text>
        <Select
          allowClear
          style={{ width: '100%', marginTop: 6 }}
          placeholder="选择品牌风格"
          notFoundContent="暂无匹配的品牌风格"
          value={strategy.brandDNA ?? undefined}
          options={brands.map(({ style, recommended }) => ({
            value: style.key,
            label: (
              <span>
                {style.name}
                {recommended && (
                  <Tag color="green" style={{ marginLeft: 6 }}>
                    推荐
                  </Tag>
                )}
              </span>
            ),
          }))}
          onChange={(v?: string) => props.onStrategy({ brandDNA: v ?? null })}
        />
        {brand && (
          <div style={{ marginTop: 6, fontSize: 12, color: '#666' }}>
            <div>色盘：{brand.palette.join('、')}</div>
            <div>气质：{brand.mood}</div>
            <Space size={4} style={{ marginTop: 4 }}>
              {brand.requiredColors.map((c) => (
                <Tooltip key={c} title={c}>
                  <span style={{ display: 'inline-block', width: 16, height: 16, borderRadius: 3, border: '1px solid #ddd', background: c }} />
                </Tooltip>
              ))}
            </Space>
          </div>
        )}
      </div>

      <ScaleReferencePicker
        value={strategy.scaleRefs}
        strictness={strategy.scaleStrictness}
        onChange={(change: ScaleReferenceChange) => props.onStrategy(change)}
      />

      <div>
        <Space style={{ width: '100%', justifyContent: 'space-between' }} wrap>
          <Typography.Text strong>
            策略方向（已选 {abKeys.length}/{AB_STRATEGIES.length} · 最多 {AB_STRATEGIES.length}）
          </Typography.Text>
          <Space size={8}>
            <Typography.Link onClick={() => props.onAbKeys(allChosen ? [] : AB_STRATEGIES.map((s) => s.key))}>
              {allChosen ? '全不选' : '全选'}
            </Typography.Link>
            <Space size={4}>
              <Switch size="small" checked={props.posterMode} onChange={props.onPosterMode} aria-label="海报模式" />
              <span style={{ fontSize: 12 }}>📐 海报模式</span>
            </Space>
          </Space>
        </Space>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, minmax(0, 1fr))', gap: 6, marginTop: 6 }}>
          {AB_STRATEGIES.map((s) => {
            const on = abKeys.includes(s.key);
            return (
              <div
                key={s.key}
                role="checkbox"
                aria-checked={on}
                aria-label={s.label}
                tabIndex={0}
                data-testid={'strategy-' + s.key}
                onClick={() => props.onAbKeys(on ? abKeys.filter((k) => k !== s.key) : [...abKeys, s.key])}
                onKeyDown={(e) => e.key === 'Enter' && props.onAbKeys(on ? abKeys.filter((k) => k !== s.key) : [...abKeys, s.key])}
                style={{
                  border: '1px solid ' + (on ? '#722ed1' : '#f0f0f0'),
                  background: on ? '#f9f0ff' : '#fff',
                  borderRadius: 6,
                  padding: 6,
                  cursor: 'pointer',
                }}
              >
                <div style={{ fontSize: 13 }}>
                  {s.emoji} {s.label}
                </div>
                <div style={{ fontSize: 11, color: '#999' }}>{s.description}</div>
              </div>
            );
          })}
        </div>
      </div>

      <div>
        <Typography.Text strong>分析内容框</Typography.Text>
        <div style={{ marginTop: 6 }}>
          <CardEditor abKeys={abKeys} cards={props.cards} onCardText={props.onCardText} onRefreshCard={props.onRefreshCard} />
        </div>
      </div>

      <div data-testid="copy-panel">
        <Space style={{ width: '100%', justifyContent: 'space-between' }}>
          <Typography.Text strong>主图文案 &amp; 排版</Typography.Text>
          <Switch
            size="small"
            checkedChildren="开"
            unCheckedChildren="关"
            checked={copy.enabled}
            onChange={(enabled) => props.onCopy({ enabled })}
          />
        </Space>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6, marginTop: 6 }}>
          <Input maxLength={20} placeholder="例：40H 超长续航" value={copy.mainTitle} addonBefore="主标题" onChange={(e) => props.onCopy({ mainTitle: e.target.value })} />
          <Input maxLength={30} value={copy.subTitle} addonBefore="副标题" onChange={(e) => props.onCopy({ subTitle: e.target.value })} />
          <Select
            mode="tags"
            maxCount={5}
            placeholder="卖点标签"
            value={copy.sellingTags.slice(0, 5)}
            onChange={(v: string[]) => props.onCopy({ sellingTags: v.slice(0, 5) })}
            open={false}
            suffixIcon={null}
          />
          <Space.Compact style={{ width: '100%' }}>
            <Input maxLength={8} placeholder="立即抢购" value={copy.cta} addonBefore="行动号召" onChange={(e) => props.onCopy({ cta: e.target.value })} />
            <Input maxLength={20} placeholder="情绪" value={copy.mood} onChange={(e) => props.onCopy({ mood: e.target.value })} />
          </Space.Compact>
          <Select value={copy.position} options={COPY_POSITIONS} onChange={(v: string) => props.onCopy({ position: v })} />
          <Button loading={props.copywriting} onClick={props.onGenerateCopy}>
            一键生成文案
          </Button>
          <Space size={4} wrap>
            {['产品主体 · 最大', '主卖点 · 第二', '品牌 Logo · 第三', 'CTA 按钮 · 最后'].map((t) => (
              <Tag key={t}>{t}</Tag>
            ))}
          </Space>
        </div>
      </div>
    </Card>
  );
}
