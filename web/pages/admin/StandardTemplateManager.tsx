// "标准提示词模板管理": function blocks (where a prompt template is offered) and their standard
// prompt templates, for administrators.
import { useCallback, useEffect, useState } from 'react';
import { App as AntApp, Avatar, Button, Card, Col, Empty, Form, Input, InputNumber, Modal, Popconfirm, Row, Select, Space, Switch, Table, Tag, Tooltip, Typography } from 'antd';
import { CheckOutlined, FileTextOutlined, PlusOutlined } from '@ant-design/icons';
import { adminPromptTemplateApi as api } from '../../services/templates/promptTemplates';
import { listOf, refusalText } from './adminApi';
import { ENTRY_LOCATIONS, NEW_BLOCK, NEW_TEMPLATE, SCOPES, scopeLabel, templateFormValues, templatePayload } from './promptTemplateForm';
import { rejectionText } from '../../services/rejectionText';

type Block = Record<string, any> & { id: number | string };
type Template = Record<string, any> & { id: number | string };

const SCOPE_COLORS: Record<string, string> = { drawing: '#1677ff', image_edit: '#52c41a' };

function saveRefusal(e: unknown): string {
  const res = (e as { response?: { status?: number; data?: unknown } })?.response;
  if (res) return `保存失败 (${res.status}): ${JSON.stringify(res.data)}`;
  return `保存失败: ${rejectionText(e, String(e))}`;
}

function validationRefusal(e: unknown): string | null {
  const fields = (e as { errorFields?: Array<{ name: Array<string | number> }> })?.errorFields;
  return fields ? `表单验证失败: ${fields.map((f) => f.name.join('.')).join(', ')}` : null;
}

export function StandardTemplateManager() {
  const { message } = AntApp.useApp();
  const [filters, setFilters] = useState<{ scope?: string; entryLocation?: string; search?: string }>({});
  const [blocks, setBlocks] = useState<Block[]>([]);
  const [block, setBlock] = useState<Block | null>(null);
  const [templates, setTemplates] = useState<Template[]>([]);
  const [blockForm, setBlockForm] = useState<Block | 'new' | null>(null);
  const [templateForm, setTemplateForm] = useState<Template | 'new' | null>(null);
  const [bf] = Form.useForm();
  const [tf] = Form.useForm();

  const loadBlocks = useCallback(async () => {
    try {
      setBlocks(listOf(await api.listFunctions(filters)));
    } catch {
      message.error('加载功能块列表失败');
    }
  }, [filters, message]);

  const loadTemplates = useCallback(
    async (b: Block | null) => {
      if (!b) return setTemplates([]);
      try {
        setTemplates(listOf(await api.listTemplates({ functionId: b.id })));
      } catch {
        message.error('加载模板列表失败');
      }
    },
    [message],
  );

  useEffect(() => {
    void loadBlocks();
  }, [loadBlocks]);

  useEffect(() => {
    void loadTemplates(block);
  }, [block, loadTemplates]);

  const openBlock = (b: Block | 'new') => {
    setBlockForm(b);
    bf.resetFields();
    bf.setFieldsValue(b === 'new' ? NEW_BLOCK : b);
  };

  const saveBlock = async () => {
    let v: Record<string, any>;
    try {
      v = await bf.validateFields();
    } catch (e) {
      message.error(validationRefusal(e) ?? '表单验证失败');
      return;
    }
    try {
      if (blockForm === 'new') {
        await api.createFunction(v);
        message.success('功能块创建成功');
      } else if (blockForm) {
        const { functionKey: _fixed, ...rest } = v;
        await api.updateFunction(blockForm.id, rest);
        message.success('功能块更新成功');
      }
      setBlockForm(null);
      void loadBlocks();
    } catch (e) {
      message.error(saveRefusal(e));
    }
  };

  const deleteBlock = async (b: Block) => {
    try {
      await api.deleteFunction(b.id);
      message.success(`已删除功能块 '${b.functionName}'`);
      if (block?.id === b.id) setBlock(null);
      void loadBlocks();
    } catch (e) {
      message.error(refusalText(e, '删除失败'));
    }
  };

  const openTemplate = (t: Template | 'new') => {
    if (!block) {
      message.warning('请先选择一个功能块');
      return;
    }
    setTemplateForm(t);
    tf.resetFields();
    tf.setFieldsValue(t === 'new' ? { ...NEW_TEMPLATE, functionId: block.id } : templateFormValues(t));
  };

  const saveTemplate = async () => {
    let v: Record<string, any>;
    try {
      v = await tf.validateFields();
    } catch (e) {
      message.error(validationRefusal(e) ?? '表单验证失败');
      return;
    }
    let body: Record<string, any>;
    try {
      body = templatePayload(v);
    } catch (e) {
      message.error(rejectionText(e, String(e)));
      return;
    }
    try {
      if (templateForm === 'new') {
        await api.createTemplate(body);
        message.success('模板创建成功');
      } else if (templateForm) {
        const { templateKey: _fixed, ...rest } = body;
        await api.updateTemplate(templateForm.id, rest);
        message.success('模板更新成功');
      }
      setTemplateForm(null);
      void loadTemplates(block);
      void loadBlocks();
    } catch (e) {
      message.error(saveRefusal(e));
    }
  };

  const act = async (run: () => Promise<unknown>, ok: (a: any) => string) => {
    try {
      const a = await run();
      message.success(ok(a));
      void loadTemplates(block);
      void loadBlocks();
    } catch (e) {
      message.error(refusalText(e, '操作失败'));
    }
  };

  return (
    <div style={{ padding: 24 }}>
      <Space style={{ width: '100%', justifyContent: 'space-between' }}>
        <Typography.Title level={3}>标准提示词模板管理</Typography.Title>
        <Button type="primary" icon={<PlusOutlined />} onClick={() => openBlock('new')}>新增功能块</Button>
      </Space>
      <Space wrap style={{ marginBottom: 16 }}>
        <Input.Search allowClear placeholder="搜索功能块名称/描述" style={{ width: 260 }} onSearch={(search) => setFilters((f) => ({ ...f, search: search || undefined }))} />
        <Select allowClear placeholder="作用范围" style={{ width: 140 }} onChange={(scope) => setFilters((f) => ({ ...f, scope }))} options={SCOPES.slice(0, 3).map(([v, l]) => ({ value: v, label: l }))} />
        <Select allowClear placeholder="入口位置" style={{ width: 140 }} onChange={(entryLocation) => setFilters((f) => ({ ...f, entryLocation }))} options={ENTRY_LOCATIONS.slice(0, 3).map(([v, l]) => ({ value: v, label: l }))} />
      </Space>
      {blocks.length === 0 ? (
        <Empty description="暂无功能块，点击右上角「新增功能块」开始创建" />
      ) : (
        <Row gutter={[12, 12]} style={{ marginBottom: 16 }}>
          {blocks.map((b) => (
            <Col span={6} key={String(b.id)}>
              <Card
                hoverable
                size="small"
                data-testid="function-block"
                onClick={() => setBlock(b)}
                style={{ borderColor: block?.id === b.id ? '#1677ff' : undefined }}
                actions={[
                  <Button key="e" type="link" size="small" onClick={(e) => (e.stopPropagation(), openBlock(b))}>编辑</Button>,
                  <span key="d" onClick={(e) => e.stopPropagation()}>
                    <Popconfirm title="确定要删除此功能块吗？" description="删除将同时删除其下所有模板" onConfirm={() => void deleteBlock(b)}>
                      <Button type="link" size="small" danger>删除</Button>
                    </Popconfirm>
                  </span>,
                ]}
              >
                <Space align="start">
                  <Avatar icon={<FileTextOutlined />} style={{ background: b.isActive === false ? '#bfbfbf' : SCOPE_COLORS[b.scope] ?? '#8c8c8c' }} />
                  <div>
                    <div>
                      <strong>{b.functionName}</strong> {b.isActive === false && <Tag>已停用</Tag>}
                    </div>
                    <Typography.Text type="secondary" style={{ fontSize: 12 }}>{b.functionKey}</Typography.Text>
                    <div>
                      <Tag>{scopeLabel(b.scope)}</Tag>
                      <span>{b.templateCount ?? 0} 个模板</span>
                    </div>
                  </div>
                </Space>
              </Card>
            </Col>
          ))}
        </Row>
      )}
      {blocks.length > 0 && !block && <Empty description="请点击上方功能块卡片，查看和管理其下的提示词模板" />}
      {block && (
        <Card
          title={<Space>当前功能：{block.functionName}<Tag>{block.functionKey}</Tag><span>{templates.length} 个模板</span></Space>}
          extra={<Button icon={<PlusOutlined />} onClick={() => openTemplate('new')}>新增模板</Button>}
        >
          <Table<Template>
            rowKey={(t) => String(t.id)}
            dataSource={templates}
            pagination={{ pageSize: 10 }}
            columns={[
              { title: '默认', dataIndex: 'isDefault', width: 60, render: (v: boolean) => (v ? <CheckOutlined style={{ color: '#52c41a' }} /> : null) },
              { title: '模板名称', key: 'name', render: (_: unknown, t) => <div><div>{t.name}</div><Typography.Text type="secondary" style={{ fontSize: 12 }}>{t.templateKey}</Typography.Text></div> },
              {
                title: '系统提示词预览',
                dataIndex: 'systemPrompt',
                render: (v: string) => (
                  <Tooltip title={v}>
                    <div style={{ maxWidth: 320, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{v}</div>
                  </Tooltip>
                ),
              },
              { title: '版本', dataIndex: 'version' },
              { title: '状态', dataIndex: 'isActive', render: (v: boolean) => <Tag color={v === false ? 'default' : 'green'}>{v === false ? '停用' : '启用'}</Tag> },
              { title: '更新时间', dataIndex: 'updatedAt', render: (v: string) => (v ? new Date(v).toLocaleString('zh-CN') : '-') },
              {
                title: '操作',
                key: 'ops',
                render: (_: unknown, t) => (
                  <Space size={0}>
                    <Button type="link" size="small" onClick={() => openTemplate(t)}>编辑</Button>
                    {!t.isDefault && <Button type="link" size="small" onClick={() => void act(() => api.setDefaultTemplate(t.id), () => `'${t.name}' 已设为默认模板`)}>设默认</Button>}
                    <Button type="link" size="small" onClick={() => void act(() => api.cloneTemplate(t.id), (a) => `已克隆模板为 '${a?.data?.name ?? ''}'`)}>克隆</Button>
                    <Popconfirm title="确定要删除此模板吗？" onConfirm={() => void act(() => api.deleteTemplate(t.id), () => `已删除模板 '${t.name}'`)}>
                      <Button type="link" size="small" danger>删除</Button>
                    </Popconfirm>
                  </Space>
                ),
              },
            ]}
          />
        </Card>
      )}

      <Modal open={!!blockForm} width={600} title={blockForm === 'new' ? '新增功能块' : '编辑功能块'} onCancel={() => setBlockForm(null)} onOk={() => void saveBlock()} okText="保存" cancelText="取消">
        <Form form={bf} layout="vertical">
          <Form.Item name="functionKey" label="功能标识" rules={[{ required: true, message: '请输入功能标识' }]}>
            <Input placeholder="如：generate_white_bg" disabled={blockForm !== 'new'} />
          </Form.Item>
          <Form.Item name="functionName" label="功能名称" rules={[{ required: true, message: '请输入功能名称' }]}>
            <Input placeholder="如：生成白底图" />
          </Form.Item>
          <Form.Item name="description" label="描述"><Input.TextArea rows={2} /></Form.Item>
          <Space>
            <Form.Item name="scope" label="作用范围"><Select style={{ width: 160 }} options={SCOPES.map(([v, l]) => ({ value: v, label: l }))} /></Form.Item>
            <Form.Item name="entryLocation" label="入口位置"><Select style={{ width: 160 }} options={ENTRY_LOCATIONS.map(([v, l]) => ({ value: v, label: l }))} /></Form.Item>
            <Form.Item name="sortOrder" label="排序"><InputNumber min={0} /></Form.Item>
          </Space>
          <Space size="large">
            <Form.Item name="allowUserSelect" label="允许用户切换模板" valuePropName="checked"><Switch /></Form.Item>
            <Form.Item name="allowUserCustom" label="允许用户创建私有模板" valuePropName="checked"><Switch /></Form.Item>
            <Form.Item name="isActive" label="启用" valuePropName="checked"><Switch /></Form.Item>
          </Space>
        </Form>
      </Modal>

      <Modal open={!!templateForm} width={800} title={templateForm === 'new' ? '新增提示词模板' : '编辑提示词模板'} onCancel={() => setTemplateForm(null)} onOk={() => void saveTemplate()} okText="保存" cancelText="取消">
        <Form form={tf} layout="vertical">
          <Form.Item name="functionId" hidden><Input /></Form.Item>
          <Space style={{ width: '100%' }} size="middle">
            <Form.Item name="name" label="模板名称" rules={[{ required: true, message: '请输入模板名称' }]}>
              <Input placeholder="如：通用白底图-标准版" style={{ width: 340 }} />
            </Form.Item>
            <Form.Item name="templateKey" label="模板标识" rules={[{ required: true, message: '请输入模板标识' }]}>
              <Input placeholder="如：white_bg_standard_v1" style={{ width: 340 }} disabled={templateForm !== 'new'} />
            </Form.Item>
          </Space>
          <Form.Item name="description" label="描述"><Input /></Form.Item>
          <Form.Item name="systemPrompt" label="系统提示词" rules={[{ required: true, message: '请输入系统提示词' }]} extra="这是给 AI 的核心指令，使用 {{变量名}} 作为占位符，如 {{product_type}}">
            <Input.TextArea rows={5} />
          </Form.Item>
          <Form.Item name="userPromptTemplate" label="用户提示词模板"><Input.TextArea rows={3} /></Form.Item>
          <Form.Item name="negativePrompt" label="负面提示词"><Input.TextArea rows={2} /></Form.Item>
          <Form.Item name="variableSchemaText" label="变量定义（JSON）"><Input.TextArea rows={3} placeholder='{"product_type": {"type": "string", "label": "商品类型"}}' /></Form.Item>
          <Form.Item name="parameterDefaultsText" label="默认参数覆盖（JSON）"><Input.TextArea rows={3} placeholder='{"width": 1024, "height": 1024}' /></Form.Item>
          <Space size="large">
            <Form.Item name="sortOrder" label="排序"><InputNumber min={0} /></Form.Item>
            <Form.Item name="isDefault" label="默认模板" valuePropName="checked"><Switch /></Form.Item>
            <Form.Item name="isActive" label="启用" valuePropName="checked"><Switch /></Form.Item>
          </Space>
        </Form>
      </Modal>
    </div>
  );
}

export default StandardTemplateManager;
