// The model form: basic facts, API, parameters, mappings, billing and examples, with the
// edit-time re-detection, the capability query and the key lookup.
import { useEffect, useState } from 'react';
import { Alert, App as AntApp, AutoComplete, Button, Form, Input, InputNumber, Modal, Radio, Select, Space, Switch, Tabs, Tag } from 'antd';
import { EyeOutlined } from '@ant-design/icons';
import { CAPABILITY_LABELS } from '../../../services/models/modelsConfig';
import { getModelIcon } from '../../../services/models/ModelSelect';
import { adminApi, refusalText } from '../adminApi';
import { DetectDialog, type DetectAnswer, type DetectSeed } from './DetectDialog';
import { ParamEditor } from './ParamEditor';
import {
  FORM_VISIBILITY,
  FormRefusal,
  ICON_CHOICES,
  capabilityList,
  capabilityRefusal,
  detectionFailed,
  detectionFields,
  formPayload,
  loggablePayload,
  shownName,
  unknownCapabilities,
  type ModelRow,
} from './modelRecords';

export interface ModelFormProps {
  open: boolean;
  /** The model being edited; null for a new model. */
  editing: ModelRow | null;
  initial: Record<string, any>;
  providers: string[];
  paramTypes: Array<{ value: string; label: string }>;
  modelTypes: Array<{ value: string; label: string }>;
  keyGroups: Array<{ value: string; label: string }>;
  onClose: () => void;
  onSaved: () => void;
}

const capabilityOptions = Object.entries(CAPABILITY_LABELS).map(([key, label]) => ({ value: key, label: `${key}（${label}）` }));
const listText = (v: unknown) => {
  const l = capabilityList(v);
  return l.length ? `[${l.join(', ')}]` : '无';
};

export function ModelForm({ open, editing, initial, providers, paramTypes, modelTypes, keyGroups, onClose, onSaved }: ModelFormProps) {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm();
  const [detected, setDetected] = useState(false);
  const [capAnswer, setCapAnswer] = useState<Record<string, any> | null>(null);
  const [detectSeed, setDetectSeed] = useState<DetectSeed | null>(null);
  const [saving, setSaving] = useState(false);
  const billingMode = Form.useWatch('billing_mode', form);
  const params = Form.useWatch('param_definitions', form) as unknown[] | undefined;

  useEffect(() => {
    if (!open) return;
    form.resetFields();
    form.setFieldsValue(initial);
    setDetected(false);
    setCapAnswer(null);
  }, [open, initial, form]);

  const applyDetection = (a: DetectAnswer) => {
    form.setFieldsValue(Object.fromEntries(Object.entries(detectionFields(a.detected, a.suggested)).filter(([, v]) => v !== undefined)));
  };

  const redetect = async () => {
    const v = form.getFieldsValue();
    if (!v.base_url || !v.api_key || !v.model_name) {
      message.error('请先填写 Base URL、API Key 和模型标识');
      return;
    }
    try {
      const a = (await adminApi.autoConfigureModel({ base_url: v.base_url, api_key: v.api_key, model_name: v.model_name, api_endpoint: v.api_endpoint, model_type_hint: v.model_type })) as DetectAnswer;
      if (detectionFailed(a.detected)) {
        message.error(a.detected?.test_error || 'API 连通失败');
        return;
      }
      applyDetection(a);
      setDetected(true);
      message.success('自动配置成功，已更新配置，请检查并保存');
    } catch (e) {
      message.error(refusalText(e, '自动配置请求失败'));
    }
  };

  const queryCaps = async () => {
    if (!editing) {
      message.warning('请先保存模型后再查询能力');
      return;
    }
    try {
      const a = await adminApi.queryModelCapabilities(editing.id);
      setCapAnswer(a ?? {});
    } catch (e) {
      message.error(refusalText(e, '查询能力失败'));
    }
  };

  const saveCaps = async () => {
    if (!editing) return;
    const caps = capabilityList(form.getFieldValue('capabilities'));
    const unknown = unknownCapabilities(caps);
    if (unknown.length) {
      message.error(capabilityRefusal(unknown));
      return;
    }
    try {
      await adminApi.updateModel(editing.id, { capabilities: caps });
      message.success('能力配置已更新');
    } catch (e) {
      message.error(refusalText(e, '保存失败'));
    }
  };

  const revealKey = async () => {
    if (!editing) {
      message.warning('模型未保存，无法获取 API Key');
      return;
    }
    try {
      const a = await adminApi.getModelApiKey(editing.id);
      form.setFieldValue('api_key', a?.api_key ?? '');
    } catch {
      message.error('获取 API Key 失败');
    }
  };

  const openDetect = async () => {
    if (!editing) return;
    let key = form.getFieldValue('api_key');
    if (!key) {
      try {
        key = (await adminApi.getModelApiKey(editing.id))?.api_key ?? '';
      } catch {
        key = '';
      }
    }
    const v = form.getFieldsValue();
    setDetectSeed({ base_url: v.base_url, api_key: key, model_name: v.model_name, api_endpoint: v.api_endpoint, model_type_hint: v.model_type });
  };

  const submit = async () => {
    let values: Record<string, any>;
    try {
      values = { ...initial, ...(await form.validateFields()) };
    } catch {
      return;
    }
    let payload: Record<string, any>;
    try {
      payload = formPayload(values);
    } catch (e) {
      message.error(e instanceof FormRefusal ? e.message : `操作失败: ${refusalText(e, '未知错误')}`);
      return;
    }
    console.log('[DEBUG] Submit payload:', JSON.stringify(loggablePayload(payload), null, 2));
    console.log('[DEBUG] Field names:', Object.keys(payload).filter((k) => k !== 'api_key'));
    setSaving(true);
    try {
      if (editing) {
        await adminApi.updateModel(editing.id, payload);
        message.success('更新成功');
      } else {
        await adminApi.createModel(payload);
        message.success('创建成功');
      }
      onClose();
      onSaved();
    } catch (e) {
      message.error(`操作失败: ${refusalText(e, '未知错误')}`);
    } finally {
      setSaving(false);
    }
  };

  const basic = (
    <>
      {editing && (
        <Alert
          style={{ marginBottom: 12 }}
          type="info"
          message={
            <Space>
              重新检测并自动配置此模型
              <Button size="small" onClick={() => void redetect()}>自动配置</Button>
              {detected && <Tag color="green">检测成功</Tag>}
            </Space>
          }
        />
      )}
      <Space wrap style={{ width: '100%' }} size="middle">
        <Form.Item name="model_name" label="模型标识" rules={[{ required: true, message: '请输入模型标识' }]}>
          <Input placeholder="如: nano-banana-2" style={{ width: 260 }} />
        </Form.Item>
        <Form.Item name="display_name" label="显示名称" rules={[{ required: true, message: '请输入显示名称' }]}>
          <Input placeholder="如: Nano Banana 2" style={{ width: 260 }} />
        </Form.Item>
        <Form.Item name="brand_alias" label="品牌名称">
          <Input placeholder="如: 琥珀湾10号泊位" style={{ width: 260 }} />
        </Form.Item>
        <Form.Item name="icon_type" label="图标">
          <Select style={{ width: 260 }} options={ICON_CHOICES.map(([v, l]) => ({ value: v, label: <Space>{v !== 'none' && getModelIcon(undefined, v)}{l}</Space> }))} />
        </Form.Item>
        <Form.Item name="alias" label="用户显示名称">
          <Input placeholder="如: 高级绘图模型A" style={{ width: 260 }} />
        </Form.Item>
        <Form.Item name="visibility_mode" label="可见性">
          <Select style={{ width: 260 }} options={FORM_VISIBILITY} />
        </Form.Item>
        <Form.Item name="provider" label="供应商" rules={[{ required: true, message: '请输入供应商' }]}>
          <AutoComplete style={{ width: 260 }} options={providers.map((p) => ({ value: p }))} filterOption />
        </Form.Item>
        <Form.Item name="model_type" label="模型类型" rules={[{ required: true, message: '请选择模型类型' }]}>
          <Select style={{ width: 260 }} options={modelTypes} />
        </Form.Item>
      </Space>
      <Form.Item name="capabilities" label="能力" extra="从规范词表选择；保存时会校验未知标签">
        <Select mode="tags" options={capabilityOptions} />
      </Form.Item>
      {editing && (
        <Space direction="vertical" style={{ marginBottom: 12 }}>
          <Space>
            <Button onClick={() => void queryCaps()}>查询能力</Button>
            <Button onClick={() => void saveCaps()}>保存能力</Button>
          </Space>
          {capAnswer && (
            <Alert
              type="info"
              message={`当前: ${listText(capAnswer.current_capabilities)} → 推荐: ${listText(capAnswer.recommended_capabilities)}`}
              description={
                <Space>
                  {capAnswer.message}
                  <Button
                    size="small"
                    onClick={() => {
                      form.setFieldValue('capabilities', capabilityList(capAnswer.recommended_capabilities));
                      message.success('已应用推荐能力，请点击保存');
                    }}
                  >
                    应用推荐
                  </Button>
                </Space>
              }
            />
          )}
        </Space>
      )}
      <Form.Item name="description" label="描述">
        <Input.TextArea rows={2} />
      </Form.Item>
      <Space wrap size="large">
        <Form.Item name="is_active" label="启用" valuePropName="checked"><Switch /></Form.Item>
        <Form.Item name="is_default" label="默认" valuePropName="checked"><Switch /></Form.Item>
        <Form.Item name="sort_order" label="序号"><InputNumber min={0} /></Form.Item>
        <Form.Item name="group_key" label="Key 组（轮询）">
          <Select
            style={{ width: 260 }}
            options={[{ value: '', label: '无（使用模型专属 Key）' }, ...keyGroups]}
            onChange={(v) => v && form.setFieldValue('api_key', '')}
          />
        </Form.Item>
      </Space>
    </>
  );

  const api = (
    <>
      <Form.Item name="base_url" label="Base URL"><Input placeholder="https://api.example.com" /></Form.Item>
      <Form.Item name="api_endpoint" label="API 端点"><Input placeholder="/v1/draw/nano-banana" /></Form.Item>
      <Form.Item name="api_method" label="请求方法">
        <Radio.Group options={['POST', 'GET']} />
      </Form.Item>
      <Form.Item name="api_headers" label="请求头（JSON）">
        <Input.TextArea rows={3} placeholder={'{"Authorization": "Bearer {{apiKey}}"}'} />
      </Form.Item>
      <Space align="end">
        <Form.Item name="api_key" label="API Key">
          <Input.Password placeholder="输入模型专属 API Key（留空则使用全局配置）" style={{ width: 480 }} visibilityToggle={false} />
        </Form.Item>
        <Form.Item>
          <Button icon={<EyeOutlined />} onClick={() => void revealKey()} aria-label="查看 API Key" />
        </Form.Item>
      </Space>
      <Form.Item name="direct_download" label="客户端直链下载">
        <Radio.Group options={[{ value: true, label: '直链' }, { value: false, label: '云端' }]} />
      </Form.Item>
    </>
  );

  const paramsTab = (
    <>
      {editing && <Button style={{ marginBottom: 12 }} onClick={() => void openDetect()}>自动探测参数</Button>}
      <Form.Item name="param_definitions" noStyle>
        <ParamEditor types={paramTypes} />
      </Form.Item>
    </>
  );

  const mapping = (
    <>
      <Form.Item name="request_mapping" label="请求映射（JSON）"><Input.TextArea rows={4} /></Form.Item>
      <Form.Item name="response_mapping" label="响应映射（JSON）"><Input.TextArea rows={4} /></Form.Item>
      <Form.Item name="result_query_config" label="结果查询配置（JSON）"><Input.TextArea rows={4} /></Form.Item>
    </>
  );

  const billing = (
    <>
      <Form.Item name="billing_mode" label="计费方式">
        <Radio.Group options={[{ value: 'per_call', label: '按次计费' }, { value: 'param', label: '按参数计费' }]} />
      </Form.Item>
      <Form.Item name="base_cost" label={billingMode === 'per_call' ? '固定价格' : '基础珀币'}><InputNumber min={0} /></Form.Item>
      {billingMode === 'param' && <Form.Item name="per_k_cost" label="每K像素珀币"><InputNumber min={0} /></Form.Item>}
    </>
  );

  const examples = (
    <>
      <Form.Item name="example_payload" label="示例请求（JSON）"><Input.TextArea rows={5} /></Form.Item>
      <Form.Item name="example_response" label="示例响应（JSON）"><Input.TextArea rows={5} /></Form.Item>
    </>
  );

  return (
    <Modal
      open={open}
      width={900}
      title={editing ? `编辑模型: ${shownName(editing)}` : '新增模型'}
      onCancel={onClose}
      onOk={() => void submit()}
      okText="保存"
      cancelText="取消"
      confirmLoading={saving}
      destroyOnClose
    >
      <Form form={form} layout="vertical" preserve>
        <Tabs
          items={[
            { key: 'basic', label: '基本信息', children: basic, forceRender: true },
            { key: 'api', label: 'API 配置', children: api, forceRender: true },
            { key: 'params', label: `参数定义 (${params?.length ?? 0})`, children: paramsTab, forceRender: true },
            { key: 'mapping', label: '映射规则', children: mapping, forceRender: true },
            { key: 'billing', label: '计费', children: billing, forceRender: true },
            { key: 'examples', label: '示例数据', children: examples, forceRender: true },
          ]}
        />
      </Form>
      <DetectDialog
        open={!!detectSeed}
        seed={detectSeed ?? {}}
        onClose={() => setDetectSeed(null)}
        onApplyAll={(a) => {
          applyDetection(a);
          setDetectSeed(null);
          message.success('自动配置成功，已更新配置，请检查并保存');
        }}
        onApplyParams={(a) => {
          const list = Array.isArray(a.suggested?.param_definitions) ? a.suggested!.param_definitions : [];
          form.setFieldValue('param_definitions', list);
          setDetectSeed(null);
          message.success(`已应用 ${list.length} 个参数定义`);
        }}
      />
    </Modal>
  );
}
