// The parameter definitions of a model: the list with edit and delete, and the editor that adds
// or replaces one.
import { useState } from 'react';
import { App as AntApp, Button, Checkbox, Input, InputNumber, List, Select, Space, Tag } from 'antd';
import { PARAM_TYPE_COLORS, jsonText } from './modelRecords';

export interface ParamDef {
  name: string;
  label?: string;
  type?: string;
  description?: string;
  required?: boolean;
  default?: unknown;
  placeholder?: string;
  supported?: boolean;
  min?: number;
  max?: number;
  step?: number;
  options?: unknown[];
  accept?: string;
  item_type?: string;
  schema?: unknown;
  supported_by?: unknown;
}

interface Draft extends Omit<ParamDef, 'options' | 'schema'> {
  options_json: string;
  json_schema: string;
}

const emptyDraft = (): Draft => ({ name: '', type: 'string', supported: true, options_json: '', json_schema: '' });
const toDraft = (d: ParamDef): Draft => ({ ...d, options_json: jsonText(d.options), json_schema: jsonText(d.schema) });

export function ParamEditor({ value = [], onChange, types }: { value?: ParamDef[]; onChange?: (v: ParamDef[]) => void; types: Array<{ value: string; label: string }> }) {
  const { message } = AntApp.useApp();
  const [draft, setDraft] = useState<Draft>(emptyDraft);
  const [editing, setEditing] = useState<number | null>(null);
  const set = (f: Partial<Draft>) => setDraft((d) => ({ ...d, ...f }));
  const numeric = draft.type === 'number' || draft.type === 'integer';

  const commit = () => {
    if (!draft.name.trim()) {
      message.error('请输入参数名');
      return;
    }
    const { options_json, json_schema, ...rest } = draft;
    const def: ParamDef = { ...rest, name: draft.name.trim() };
    if (options_json.trim()) {
      try {
        def.options = JSON.parse(options_json);
      } catch {
        message.error('options_json 格式错误，请检查 JSON 语法');
        return;
      }
    }
    if (json_schema.trim()) {
      try {
        def.schema = JSON.parse(json_schema);
      } catch {
        message.error('json_schema 格式错误，请检查 JSON 语法');
        return;
      }
    }
    const next = editing === null ? [...value, def] : value.map((d, i) => (i === editing ? def : d));
    onChange?.(next);
    setDraft(emptyDraft());
    setEditing(null);
  };

  return (
    <div>
      <List
        size="small"
        dataSource={value}
        locale={{ emptyText: '暂无参数定义' }}
        renderItem={(d, i) => (
          <List.Item
            actions={[
              <Button key="e" type="link" onClick={() => (setDraft(toDraft(d)), setEditing(i))}>编辑</Button>,
              <Button key="d" type="link" danger onClick={() => onChange?.(value.filter((_, j) => j !== i))}>删除</Button>,
            ]}
          >
            <Space>
              <strong>{d.name}</strong>
              <span>{d.label}</span>
              {d.type && <Tag color={PARAM_TYPE_COLORS[d.type] ?? 'default'}>{d.type}</Tag>}
              {d.required && <Tag color="red">必填</Tag>}
              {d.supported === false && <Tag>不支持</Tag>}
            </Space>
          </List.Item>
        )}
      />
      <Space direction="vertical" style={{ width: '100%', marginTop: 12, padding: 12, background: '#fafafa' }}>
        <Space wrap>
          <Input placeholder="参数名" value={draft.name} onChange={(e) => set({ name: e.target.value })} style={{ width: 160 }} />
          <Input placeholder="显示名" value={draft.label} onChange={(e) => set({ label: e.target.value })} style={{ width: 160 }} />
          <Select value={draft.type} onChange={(type) => set({ type })} style={{ width: 140 }} options={types.length ? types : Object.keys(PARAM_TYPE_COLORS).map((t) => ({ value: t, label: t }))} />
          <Checkbox checked={!!draft.required} onChange={(e) => set({ required: e.target.checked })}>必填</Checkbox>
          <Checkbox checked={draft.supported !== false} onChange={(e) => set({ supported: e.target.checked })}>支持</Checkbox>
        </Space>
        <Input placeholder="说明" value={draft.description} onChange={(e) => set({ description: e.target.value })} />
        <Space wrap>
          <Input placeholder="默认值" value={draft.default === undefined ? '' : String(draft.default)} onChange={(e) => set({ default: e.target.value })} style={{ width: 160 }} />
          <Input placeholder="占位提示" value={draft.placeholder} onChange={(e) => set({ placeholder: e.target.value })} style={{ width: 200 }} />
          {numeric && (
            <>
              <InputNumber placeholder="最小" value={draft.min} onChange={(v) => set({ min: v ?? undefined })} />
              <InputNumber placeholder="最大" value={draft.max} onChange={(v) => set({ max: v ?? undefined })} />
              <InputNumber placeholder="步长" value={draft.step} onChange={(v) => set({ step: v ?? undefined })} />
            </>
          )}
          {draft.type === 'file' && <Input placeholder="accept，如 image/*" value={draft.accept} onChange={(e) => set({ accept: e.target.value })} />}
          {draft.type === 'array' && (
            <Select placeholder="元素类型" value={draft.item_type} onChange={(item_type) => set({ item_type })} style={{ width: 120 }} options={['string', 'number', 'integer', 'boolean'].map((t) => ({ value: t, label: t }))} />
          )}
        </Space>
        {draft.type === 'enum' && <Input.TextArea rows={2} placeholder='options_json，如 ["1:1","16:9"]' value={draft.options_json} onChange={(e) => set({ options_json: e.target.value })} />}
        {draft.type === 'json' && <Input.TextArea rows={2} placeholder="json_schema" value={draft.json_schema} onChange={(e) => set({ json_schema: e.target.value })} />}
        <Space>
          <Button type="primary" onClick={commit}>{editing === null ? '添加参数' : '保存修改'}</Button>
          {editing !== null && <Button onClick={() => (setDraft(emptyDraft()), setEditing(null))}>取消</Button>}
        </Space>
      </Space>
    </div>
  );
}
