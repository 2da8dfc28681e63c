// The prompt box with a template picker: choose a system or custom template, mark a
// default, save the prompt as a custom template and manage the custom ones.
import { useMemo, useState, type ReactNode } from 'react';
import { Button, Input, List, Modal, Popconfirm, Select, Space, Tag, Tooltip, Typography, message } from 'antd';
import { DownOutlined, EditOutlined, DeleteOutlined, StarFilled, StarOutlined, UpOutlined } from '@ant-design/icons';
import {
  addCustomTemplate,
  deleteCustomTemplate,
  getDefaultFeatureTemplateId,
  listCustomTemplates,
  setDefaultFeatureTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from './featureTemplateStore';

const { Text, Paragraph } = Typography;

export interface TemplatePromptEditorProps {
  featureKey: string;
  templates: FeatureTemplate[];
  selectedTemplateId?: string;
  prompt: string;
  onPromptChange: (prompt: string) => void;
  onTemplateChange?: (id: string | undefined, template?: FeatureTemplate) => void;
  onTemplatesChanged?: () => void;
  textareaPlaceholder?: string;
  collapsible?: boolean;
  defaultCollapsed?: boolean;
}

const HINT_VALUE = '__no_template_hint__';

/** "标准白底图（系统）" -> "标准白底图": a copy should not carry the original's qualifier. */
function baseTemplateName(name: string | undefined): string {
  return (name ?? '').replace(/\s*[（(][^（()）]*[)）]\s*$/, '');
}

export function TemplatePromptEditor({
  featureKey,
  templates,
  selectedTemplateId,
  prompt,
  onPromptChange,
  onTemplateChange,
  onTemplatesChanged,
  textareaPlaceholder = '输入提示词...',
  collapsible = false,
  defaultCollapsed = false,
}: TemplatePromptEditorProps) {
  const [messageApi, holder] = message.useMessage();
  const [collapsed, setCollapsed] = useState(collapsible && defaultCollapsed);
  const [version, setVersion] = useState(0);
  const [saveOpen, setSaveOpen] = useState(false);
  const [saveName, setSaveName] = useState('');
  const [manageOpen, setManageOpen] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [editName, setEditName] = useState('');
  const [editContent, setEditContent] = useState('');

  // Re-read after every change made here; the parent's list may lag until it reloads.
  const customTemplates = useMemo(() => listCustomTemplates(featureKey), [featureKey, version, templates]);
  const defaultId = useMemo(() => getDefaultFeatureTemplateId(featureKey), [featureKey, version, templates]);
  const isDefault = (t: FeatureTemplate) => (defaultId ? t.id === defaultId : t.isDefault);
  const selected = templates.find((t) => t.id === selectedTemplateId);

  const changed = () => {
    setVersion((v) => v + 1);
    onTemplatesChanged?.();
  };

  const choose = (id: string | undefined) => {
    const template = templates.find((t) => t.id === id);
    onTemplateChange?.(id, template);
    if (template) onPromptChange(template.content);
  };

  const makeDefault = (id: string, text: string) => {
    setDefaultFeatureTemplate(featureKey, id);
    messageApi.success(text);
    changed();
  };

  const openSave = () => {
    if (!prompt.trim()) {
      messageApi.warning('提示词不能为空');
      return;
    }
    setSaveName(baseTemplateName(selected?.name));
    setSaveOpen(true);
  };

  const confirmSave = () => {
    const name = saveName.trim();
    if (!name) {
      messageApi.warning('请输入模板名称');
      return;
    }
    addCustomTemplate(featureKey, name, prompt, selected?.systemPrompt);
    messageApi.success('自定义模板「' + name + '」已保存');
    setSaveOpen(false);
    changed();
  };

  const startEdit = (t: FeatureTemplate) => {
    setEditingId(t.id);
    setEditName(t.name);
    setEditContent(t.content);
  };

  const confirmEdit = () => {
    if (!editingId) return;
    if (!editName.trim()) {
      messageApi.warning('模板名称不能为空');
      return;
    }
    updateCustomTemplate(featureKey, editingId, { name: editName.trim(), content: editContent });
    messageApi.success('模板已更新');
    setEditingId(null);
    changed();
  };

  const remove = (t: FeatureTemplate) => {
    deleteCustomTemplate(featureKey, t.id);
    messageApi.success('模板已删除');
    if (t.id === selectedTemplateId) {
      const next = templates.find((x) => x.id !== t.id);
      if (next) choose(next.id);
    }
    changed();
  };

  const options: Array<{ value: string; label: ReactNode; disabled?: boolean }> = templates.length
    ? templates.map((t) => ({
        value: t.id,
        label: (
          <Space size={4}>
            {isDefault(t) ? <StarFilled style={{ color: '#faad14' }} /> : null}
            <span>{t.name}</span>
            <Tag color={t.source === 'system' ? 'blue' : 'green'} style={{ marginInlineEnd: 0 }}>
              {t.source === 'system' ? '系统' : '自定义'}
            </Tag>
          </Space>
        ),
      }))
    : [{ value: HINT_VALUE, label: '暂无模板，使用下方"保存为模板"创建', disabled: true }];

  const selectedIsDefault = !!selected && isDefault(selected);
  const modified = !!selected && prompt !== selected.content;

  return (
    <div>
      {holder}
      <Space.Compact style={{ width: '100%' }}>
        <Select
          style={{ flex: 1 }}
          value={selected ? selected.id : undefined}
          placeholder={templates.length ? '选择模板' : '暂无模板，可创建'}
          notFoundContent="暂无模板，请创建自定义模板"
          options={options}
          onChange={(v) => choose(v === HINT_VALUE ? undefined : v)}
        />
        <Tooltip title={selectedIsDefault ? '当前已是默认模板' : '设为默认模板'}>
          <Button
            aria-label="设为默认模板"
            icon={selectedIsDefault ? <StarFilled style={{ color: '#faad14' }} /> : <StarOutlined />}
            disabled={!selected || selectedIsDefault}
            onClick={() => selected && makeDefault(selected.id, '已设为默认模板')}
          />
        </Tooltip>
        {collapsible ? (
          <Tooltip title={collapsed ? '展开模板编辑' : '收起模板编辑'}>
            <Button aria-label={collapsed ? '展开模板编辑' : '收起模板编辑'} icon={collapsed ? <DownOutlined /> : <UpOutlined />} onClick={() => setCollapsed((c) => !c)} />
          </Tooltip>
        ) : null}
      </Space.Compact>

      {collapsed ? null : (
        <div style={{ marginTop: 8 }}>
          <Input.TextArea rows={6} value={prompt} placeholder={textareaPlaceholder} onChange={(e) => onPromptChange(e.target.value)} />
          <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginTop: 8 }}>
            <Space>
              <Button size="small" disabled={!prompt.trim()} onClick={openSave}>
                保存为模板
              </Button>
              <Button size="small" disabled={customTemplates.length === 0} onClick={() => setManageOpen(true)}>
                {'管理(' + customTemplates.length + ')'}
              </Button>
            </Space>
            {selected ? (
              <Text type="secondary" style={{ fontSize: 12 }}>
                {(selected.source === 'system' ? '系统模板' : '自定义模板') + (selectedIsDefault ? ' · 默认' : '') + (modified ? ' · 已修改' : '')}
              </Text>
            ) : null}
          </div>
        </div>
      )}

      <Modal title="保存为自定义模板" open={saveOpen} width={480} onCancel={() => setSaveOpen(false)} onOk={confirmSave} destroyOnClose>
        <div style={{ marginBottom: 12 }}>
          <div style={{ marginBottom: 4 }}>模板名称</div>
          <Input value={saveName} placeholder="如：标准白底图v2" onChange={(e) => setSaveName(e.target.value)} />
        </div>
        <div style={{ marginBottom: 4 }}>模板内容（提示词）</div>
        <Paragraph copyable={{ text: prompt }} style={{ whiteSpace: 'pre-wrap', background: '#fafafa', padding: 8, borderRadius: 4, maxHeight: 240, overflow: 'auto' }}>
          {prompt}
        </Paragraph>
      </Modal>

      <Modal title="管理自定义模板" open={manageOpen} width={560} footer={null} onCancel={() => { setManageOpen(false); setEditingId(null); }}>
        {customTemplates.length === 0 ? (
          <Text type="secondary">暂无自定义模板</Text>
        ) : (
          <List
            dataSource={customTemplates}
            renderItem={(t) =>
              editingId === t.id ? (
                <List.Item key={t.id}>
                  <div style={{ width: '100%' }}>
                    <div style={{ marginBottom: 4 }}>模板名称</div>
                    <Input value={editName} onChange={(e) => setEditName(e.target.value)} />
                    <div style={{ margin: '8px 0 4px' }}>提示词内容</div>
                    <Input.TextArea rows={4} value={editContent} onChange={(e) => setEditContent(e.target.value)} />
                    <Space style={{ marginTop: 8 }}>
                      <Button type="primary" size="small" onClick={confirmEdit}>
                        确认修改
                      </Button>
                      <Button size="small" onClick={() => setEditingId(null)}>
                        取消
                      </Button>
                    </Space>
                  </div>
                </List.Item>
              ) : (
                <List.Item
                  key={t.id}
                  actions={[
                    <Tooltip key="def" title={isDefault(t) ? '当前默认' : '设为默认'}>
                      <Button
                        type="text"
                        size="small"
                        aria-label={isDefault(t) ? '当前默认' : '设为默认'}
                        icon={isDefault(t) ? <StarFilled style={{ color: '#faad14' }} /> : <StarOutlined />}
                        onClick={() => makeDefault(t.id, '已设为默认')}
                      />
                    </Tooltip>,
                    <Button key="edit" type="text" size="small" aria-label="编辑模板" icon={<EditOutlined />} onClick={() => startEdit(t)} />,
                    <Popconfirm key="del" title="确认删除此模板？" onConfirm={() => remove(t)}>
                      <Button type="text" size="small" danger aria-label="删除模板" icon={<DeleteOutlined />} />
                    </Popconfirm>,
                  ]}
                >
                  <List.Item.Meta
                    title={
                      <Space size={4}>
                        {isDefault(t) ? <StarFilled style={{ color: '#faad14' }} /> : null}
                        <span>{t.name}</span>
                        <Tag color="green">自定义</Tag>
                      </Space>
                    }
                    description={
                      <Paragraph ellipsis={{ rows: 2 }} copyable={{ text: t.content }} style={{ marginBottom: 0 }}>
                        {t.content}
                      </Paragraph>
                    }
                  />
                </List.Item>
              )
            }
          />
        )}
      </Modal>
    </div>
  );
}

export default TemplatePromptEditor;
