// "模板管理": the style presets that generation pages start from; system presets are read-only.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Button, Drawer, Form, Input, InputNumber, Popconfirm, Space, Switch, Table, Typography } from 'antd';
import { PlusOutlined } from '@ant-design/icons';
import { createStylePreset, deleteStylePreset, listStylePresets, updateStylePreset, type StylePreset } from '../../services/templates/templates';
import { refusalText } from '../admin/adminApi';

export const NEW_PRESET: Omit<StylePreset, 'id'> = {
  name: '',
  copyStructure: '',
  layout: '',
  colorScheme: '',
  lighting: '',
  forbiddenElements: '',
  specs: '',
  promptTemplate: '',
  negativePrompt: '',
  width: 1024,
  height: 1024,
  enabled: true,
};

const SIZE_RULES = [
  { required: true, message: '请输入尺寸' },
  { type: 'number' as const, min: 256, max: 4096, message: '尺寸需在 256 到 4096 之间' },
];

export function TemplateManagement() {
  const { message } = AntApp.useApp();
  const [presets, setPresets] = useState<StylePreset[]>([]);
  const [editing, setEditing] = useState<StylePreset | 'new' | null>(null);
  const [form] = Form.useForm<Omit<StylePreset, 'id'>>();

  const load = useCallback(async () => {
    try {
      setPresets(await listStylePresets());
    } catch {
      message.error('加载预设失败');
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const open = (p: StylePreset | 'new') => {
    setEditing(p);
    form.resetFields();
    form.setFieldsValue(p === 'new' ? NEW_PRESET : p);
  };

  const save = async (v: Omit<StylePreset, 'id'>) => {
    try {
      if (editing === 'new') {
        await createStylePreset(v);
        message.success('创建成功');
      } else if (editing) {
        await updateStylePreset(editing.id, v);
        message.success('更新成功');
      }
      setEditing(null);
      void load();
    } catch (e) {
      message.error(refusalText(e, '保存失败'));
    }
  };

  const remove = async (p: StylePreset) => {
    try {
      await deleteStylePreset(p.id);
      message.success('删除成功');
      void load();
    } catch (e) {
      message.error(refusalText(e, '删除失败'));
    }
  };

  return (
    <div style={{ padding: 24 }}>
      <Space style={{ width: '100%', justifyContent: 'space-between' }}>
        <Typography.Title level={3}>模板管理</Typography.Title>
        <Button type="primary" icon={<PlusOutlined />} onClick={() => open('new')}>新建模板</Button>
      </Space>
      <Table<StylePreset>
        rowKey={(p) => String(p.id)}
        dataSource={presets}
        pagination={{ pageSize: 15 }}
        columns={[
          { title: 'ID', dataIndex: 'id' },
          { title: '名称', dataIndex: 'name' },
          { title: '文案结构', dataIndex: 'copyStructure', ellipsis: true },
          { title: '布局', dataIndex: 'layout', ellipsis: true },
          { title: '色彩', dataIndex: 'colorScheme', ellipsis: true },
          { title: '宽度', dataIndex: 'width' },
          { title: '高度', dataIndex: 'height' },
          { title: '系统', dataIndex: 'isSystem', render: (v: boolean) => (v ? '是' : '否') },
          {
            title: '操作',
            key: 'ops',
            render: (_: unknown, p) => (
              <Space>
                <Button type="link" disabled={!!p.isSystem} onClick={() => open(p)}>编辑</Button>
                {!p.isSystem && (
                  <Popconfirm title="确认删除？" onConfirm={() => void remove(p)}>
                    <Button type="link" danger>删除</Button>
                  </Popconfirm>
                )}
              </Space>
            ),
          },
        ]}
      />
      <Drawer
        open={!!editing}
        width={500}
        title={editing === 'new' ? '新建模板' : '编辑模板'}
        onClose={() => setEditing(null)}
        extra={<Button type="primary" onClick={() => form.submit()}>保存</Button>}
      >
        <Form form={form} layout="vertical" onFinish={(v) => void save(v)}>
          <Form.Item name="name" label="模板名称" rules={[{ required: true, message: '请输入模板名称' }]}><Input /></Form.Item>
          <Form.Item name="copyStructure" label="文案结构" rules={[{ required: true, message: '请输入文案结构' }]}><Input.TextArea rows={2} /></Form.Item>
          <Form.Item name="layout" label="布局"><Input /></Form.Item>
          <Form.Item name="colorScheme" label="色彩方案"><Input /></Form.Item>
          <Form.Item name="lighting" label="光照"><Input /></Form.Item>
          <Form.Item name="forbiddenElements" label="禁止元素"><Input /></Form.Item>
          <Form.Item name="specs" label="规格说明"><Input.TextArea rows={2} /></Form.Item>
          <Form.Item name="promptTemplate" label="提示词模板"><Input.TextArea rows={3} /></Form.Item>
          <Form.Item name="negativePrompt" label="负面提示词"><Input.TextArea rows={2} /></Form.Item>
          <Space>
            <Form.Item name="width" label="宽度" rules={SIZE_RULES}><InputNumber /></Form.Item>
            <Form.Item name="height" label="高度" rules={SIZE_RULES}><InputNumber /></Form.Item>
          </Space>
          <Form.Item name="enabled" label="启用" valuePropName="checked"><Switch /></Form.Item>
        </Form>
      </Drawer>
    </div>
  );
}

export default TemplateManagement;
