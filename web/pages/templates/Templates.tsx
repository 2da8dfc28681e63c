// "模板中心": workflow templates (nodes and edges) with search, filters, and workflows started
// from them; custom templates can be edited and deleted.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Button, Card, Col, Collapse, Empty, Form, Input, Modal, Popconfirm, Row, Select, Space, Tag, Typography } from 'antd';
import { AppstoreOutlined, DeleteOutlined, EditOutlined, PlusOutlined, ReloadOutlined } from '@ant-design/icons';
import {
  createWorkflowTemplate,
  deleteWorkflowTemplate,
  getWorkflowTemplates,
  updateWorkflowTemplate,
  type WorkflowTemplate,
} from '../../services/templates/templates';
import { refusalText } from '../admin/adminApi';
import { taskTypeName } from '../../services/tasks/taskTypeNames';
import { categoriesOf, cut, filterTemplates, nodePreview, splitTags, type TemplateFilter } from './templateFilters';

interface TemplateForm {
  name: string;
  description?: string;
  category?: string;
  tags?: string;
}

export function Templates() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const [list, setList] = useState<WorkflowTemplate[]>([]);
  const [filter, setFilter] = useState<TemplateFilter>({ search: '' });
  const [editing, setEditing] = useState<WorkflowTemplate | 'new' | null>(null);
  const [form] = Form.useForm<TemplateForm>();

  const load = useCallback(async () => {
    try {
      const answer = await getWorkflowTemplates();
      setList(Array.isArray(answer) ? answer : []);
    } catch {
      message.error('加载模板失败');
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(() => filterTemplates(list, filter), [list, filter]);

  const openForm = (t: WorkflowTemplate | 'new') => {
    setEditing(t);
    form.setFieldsValue(t === 'new' ? { name: '', description: '', category: '', tags: '' } : { name: t.name, description: t.description, category: t.category, tags: (t.tags ?? []).join(', ') });
  };

  const save = async (v: TemplateForm) => {
    const body = { name: v.name, description: v.description ?? '', category: v.category ?? '', tags: splitTags(v.tags) };
    try {
      if (editing === 'new') {
        await createWorkflowTemplate({ ...body, nodes: [], edges: [] });
        message.success('模板已创建');
      } else if (editing) {
        await updateWorkflowTemplate(editing.id, body);
        message.success('模板已更新');
      }
      setEditing(null);
      void load();
    } catch (e) {
      message.error(refusalText(e, '操作失败'));
    }
  };

  const remove = async (t: WorkflowTemplate) => {
    try {
      await deleteWorkflowTemplate(t.id);
      message.success('模板已删除');
      void load();
    } catch (e) {
      message.error(refusalText(e, '删除失败'));
    }
  };

  const use = (t: WorkflowTemplate) => navigate(`/workflow?templateId=${encodeURIComponent(String(t.id))}`);

  return (
    <div style={{ padding: 24 }}>
      <Space style={{ width: '100%', justifyContent: 'space-between' }}>
        <Typography.Title level={3}>模板中心</Typography.Title>
        <Space>
          <Button icon={<ReloadOutlined />} onClick={() => void load()}>刷新</Button>
          <Button type="primary" icon={<PlusOutlined />} onClick={() => openForm('new')}>创建模板</Button>
        </Space>
      </Space>
      <Space wrap style={{ marginBottom: 16 }}>
        <Input.Search allowClear placeholder="搜索模板名称、描述或标签" style={{ width: 280 }} onChange={(e) => setFilter((f) => ({ ...f, search: e.target.value }))} />
        <Select allowClear placeholder="分类" style={{ width: 160 }} onChange={(category) => setFilter((f) => ({ ...f, category }))} options={categoriesOf(list).map((c) => ({ value: c, label: taskTypeName(c) }))} />
        <Select
          allowClear
          placeholder="类型"
          style={{ width: 140 }}
          onChange={(kind) => setFilter((f) => ({ ...f, kind }))}
          options={[{ value: 'system', label: '系统模板' }, { value: 'custom', label: '自定义模板' }]}
        />
      </Space>
      {shown.length === 0 ? (
        <Empty description="暂无模板数据" />
      ) : (
        <Row gutter={[16, 16]}>
          {shown.map((t) => (
            <Col span={6} key={String(t.id)}>
              <Card
                hoverable
                data-testid="template-card"
                onClick={() => use(t)}
                title={<Space><AppstoreOutlined />{t.name}</Space>}
                extra={t.isSystem ? <Tag color="blue">系统</Tag> : <Tag>自定义</Tag>}
                actions={[
                  <Button key="use" type="link" onClick={(e) => (e.stopPropagation(), use(t))}>使用此模板</Button>,
                  ...(t.isSystem
                    ? []
                    : [
                        <Button key="edit" type="link" icon={<EditOutlined />} aria-label="编辑" onClick={(e) => (e.stopPropagation(), openForm(t))} />,
                        <span key="del" onClick={(e) => e.stopPropagation()}>
                          <Popconfirm title="确定删除此模板？" onConfirm={() => void remove(t)}>
                            <Button type="link" danger icon={<DeleteOutlined />} aria-label="删除" />
                          </Popconfirm>
                        </span>,
                      ]),
                ]}
              >
                <Typography.Paragraph type="secondary">{cut(t.description, 60)}</Typography.Paragraph>
                <div>分类：{t.category ? taskTypeName(t.category) : '-'}</div>
                <div>节点：{t.nodes?.length ?? 0} 个</div>
                <div>使用：{t.usageCount ?? 0} 次</div>
                <Space wrap style={{ marginTop: 8 }}>
                  {(t.tags ?? []).slice(0, 4).map((tag) => (
                    <Tag key={tag}>{tag}</Tag>
                  ))}
                  {(t.tags?.length ?? 0) > 4 && <Tag>+{(t.tags?.length ?? 0) - 4}</Tag>}
                </Space>
                <div onClick={(e) => e.stopPropagation()}>
                  <Collapse
                    ghost
                    size="small"
                    items={[{ key: 'n', label: `节点结构（${t.nodes?.length ?? 0}）`, children: <pre style={{ fontSize: 11, margin: 0 }}>{nodePreview(t)}</pre> }]}
                  />
                </div>
              </Card>
            </Col>
          ))}
        </Row>
      )}
      <Modal open={!!editing} title={editing === 'new' ? '创建模板' : '编辑模板'} onCancel={() => setEditing(null)} onOk={() => form.submit()} okText="保存" cancelText="取消">
        <Form form={form} layout="vertical" onFinish={(v) => void save(v)}>
          <Form.Item name="name" label="模板名称" rules={[{ required: true, message: '请输入模板名称' }]}>
            <Input />
          </Form.Item>
          <Form.Item name="description" label="描述">
            <Input.TextArea rows={3} />
          </Form.Item>
          <Form.Item name="category" label="分类">
            <Input />
          </Form.Item>
          <Form.Item name="tags" label="标签（逗号分隔）">
            <Input />
          </Form.Item>
          {editing === 'new' && <Typography.Text type="secondary">节点和边可在创建后通过编辑功能以 JSON 形式添加。</Typography.Text>}
        </Form>
      </Modal>
    </div>
  );
}

export default Templates;
