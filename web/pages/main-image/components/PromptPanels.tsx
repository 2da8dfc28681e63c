import { Button, Collapse, Form, Input, Modal, Popconfirm, Space, Switch, Table, Tag, Typography } from 'antd';
import { useState } from 'react';
import { resolveBenefitVisuals } from '../prompts/mainImagePrompt';
import { BENEFIT_VISUAL_CUES, type BenefitMapping } from '../prompts/vocabulary';
import { splitTriggerWords, upsertUserMapping } from '../templateStore';
import { toast } from '../toast';
import { rejectionText } from '../../../services/rejectionText';

export interface PromptPanelsProps {
  promptPreview: string;
  promptError: string;
  baseNegative: string;
  customNegative: string;
  sellingPoints: string[];
  userMappings: BenefitMapping[];
  activeVisualKeys: string[];
  onCustomNegative: (text: string) => void;
  onUserMappings: (list: BenefitMapping[]) => void;
  onActiveVisualKeys: (labels: string[]) => void;
}

interface Row {
  key: string;
  mapping: BenefitMapping;
  own: boolean;
  hit: boolean;
}

function MappingModal({
  open,
  editing,
  onClose,
  onSave,
}: {
  open: boolean;
  editing: BenefitMapping | null;
  onClose: () => void;
  onSave: (m: BenefitMapping) => boolean;
}) {
  const [form] = Form.useForm();
  return (
    <Modal
      open={open}
      destroyOnClose
      title={editing ? '编辑映射' : '新增映射'}
      onCancel={onClose}
      onOk={() => {
        const v = form.getFieldsValue();
        const ok = onSave({ label: String(v.label ?? ''), keywords: splitTriggerWords(String(v.keywords ?? '')), visual: String(v.visual ?? '') });
        if (ok) onClose();
      }}
    >
      <Form
        form={form}
        layout="vertical"
        preserve={false}
        initialValues={editing ? { label: editing.label, keywords: editing.keywords.join(', '), visual: editing.visual } : {}}
      >
        <Form.Item label="标签名" name="label">
          <Input />
        </Form.Item>
        <Form.Item label="触发词（逗号分隔）" name="keywords">
          <Input />
        </Form.Item>
        <Form.Item label="视觉元素描述（英文 prompt 片段）" name="visual">
          <Input.TextArea rows={3} />
        </Form.Item>
      </Form>
    </Modal>
  );
}

export function PromptPanels(props: PromptPanelsProps) {
  const [modal, setModal] = useState<{ open: boolean; editing: BenefitMapping | null }>({ open: false, editing: null });
  const visuals = resolveBenefitVisuals(props.sellingPoints, { userMappings: props.userMappings });
  const hitLabels = new Set(visuals.matched.map((m) => m.mapping.label));
  const rows: Row[] = [
    ...props.userMappings.map((m) => ({ key: 'u-' + m.label, mapping: m, own: true, hit: hitLabels.has(m.label) })),
    ...BENEFIT_VISUAL_CUES.map((m) => ({ key: 's-' + m.label, mapping: m, own: false, hit: hitLabels.has(m.label) })),
  ];
  const rules = rows.length;
  const matched = visuals.matched.length;
  const active = props.activeVisualKeys.length;
  const unmatched = visuals.unmatched.length;
  const mappingTitle =
    '🔗 卖点视觉化映射表（' +
    rules +
    ' 条规则 ·' +
    ' ' +
    matched +
    ' 条匹配 · ' +
    active +
    ' 条激活' +
    (unmatched > 0 ? ' · ' + unmatched + ' 条未匹配直出' : '') +
    '）';

  const save = (m: BenefitMapping): boolean => {
    try {
      const next = upsertUserMapping(props.userMappings, m, modal.editing?.label);
      props.onUserMappings(next);
      toast('success', modal.editing ? '映射已更新' : '映射已添加');
      return true;
    } catch (e) {
      toast('warning', rejectionText(e, String(e)));
      return false;
    }
  };

  const toggleActive = (label: string, on: boolean) => {
    const list = props.activeVisualKeys.filter((l) => l !== label);
    props.onActiveVisualKeys(on ? [...list, label] : list);
  };

  return (
    <>
      <Collapse
        size="small"
        items={[
          {
            key: 'prompt',
            label: '📝 完整 Prompt 预览',
            children: (
              <Typography.Paragraph
                copyable={props.promptPreview ? { text: props.promptPreview } : false}
                style={{ whiteSpace: 'pre-wrap', fontSize: 12, maxHeight: 320, overflow: 'auto' }}
                data-testid="prompt-preview"
              >
                {props.promptError ? <Typography.Text type="danger">{props.promptError}</Typography.Text> : props.promptPreview || '(尚未生成)'}
              </Typography.Paragraph>
            ),
          },
          {
            key: 'negative',
            label: '⛔ 负面提示词',
            children: (
              <Space direction="vertical" style={{ width: '100%' }}>
                <Typography.Text strong>基础负面词（自动生成）</Typography.Text>
                <Typography.Paragraph style={{ fontSize: 12, whiteSpace: 'pre-wrap' }}>{props.baseNegative}</Typography.Paragraph>
                <Typography.Text strong>自定义追加（可选）</Typography.Text>
                <Input.TextArea rows={2} value={props.customNegative} onChange={(e) => props.onCustomNegative(e.target.value)} />
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                  最终负面词 = 基础词 + 自定义追加
                </Typography.Text>
              </Space>
            ),
          },
          {
            key: 'mapping',
            label: mappingTitle,
            children: (
              <div>
                <Space style={{ marginBottom: 8 }}>
                  <Button size="small" onClick={() => setModal({ open: true, editing: null })}>
                    增加
                  </Button>
                </Space>
                <Table<Row>
                  size="small"
                  pagination={false}
                  rowKey="key"
                  dataSource={rows}
                  columns={[
                    {
                      title: '卖点 / 激活',
                      render: (_, r) => (
                        <Space size={4}>
                          <Switch
                            size="small"
                            checked={props.activeVisualKeys.includes(r.mapping.label)}
                            onChange={(on) => toggleActive(r.mapping.label, on)}
                            aria-label={'激活 ' + r.mapping.label}
                          />
                          {r.mapping.label}
                          {r.own && <Tag color="blue">自定义</Tag>}
                        </Space>
                      ),
                    },
                    { title: '触发词', render: (_, r) => r.mapping.keywords.join(', ') },
                    { title: '视觉元素描述', render: (_, r) => <span style={{ fontSize: 12 }}>{r.mapping.visual}</span> },
                    { title: '匹配', render: (_, r) => (r.hit ? <Tag color="green">已命中</Tag> : <Tag>未命中</Tag>) },
                    {
                      title: '操作',
                      render: (_, r) =>
                        r.own ? (
                          <Space size={4}>
                            <Typography.Link onClick={() => setModal({ open: true, editing: r.mapping })}>编辑</Typography.Link>
                            <Popconfirm
                              title={'删除映射「' + r.mapping.label + '」？'}
                              description="删除后不可恢复，可在「增加」中重新添加。"
                              onConfirm={() => {
                                props.onUserMappings(props.userMappings.filter((m) => m.label !== r.mapping.label));
                                props.onActiveVisualKeys(props.activeVisualKeys.filter((l) => l !== r.mapping.label));
                                toast('success', '已删除');
                              }}
                            >
                              <Typography.Link type="danger">删除</Typography.Link>
                            </Popconfirm>
                          </Space>
                        ) : null,
                    },
                  ]}
                />
                {unmatched > 0 && (
                  <div style={{ marginTop: 8 }}>
                    <Typography.Text type="secondary">以下卖点未命中预设规则，将直接拼入 prompt：</Typography.Text>
                    <div style={{ marginTop: 4 }}>
                      {visuals.unmatched.map((p) => (
                        <Tag key={p}>{p}</Tag>
                      ))}
                    </div>
                  </div>
                )}
              </div>
            ),
          },
        ]}
      />
      <MappingModal open={modal.open} editing={modal.editing} onClose={() => setModal({ open: false, editing: null })} onSave={save} />
    </>
  );
}
