// The side dialogs of the model centre: connection test result, verified examples, one-click
// configuration and the model detail.
import { useState } from 'react';
import { Alert, App as AntApp, Button, Collapse, Descriptions, Form, Input, List, Modal, Space, Tag, Typography } from 'antd';
import { adminApi, refusalText } from '../adminApi';
import { capabilityList, detectionFailed, detectionFields, kindOf, shownName, type ModelRow } from './modelRecords';

const pretty = (v: unknown) => (typeof v === 'string' ? v : JSON.stringify(v ?? null, null, 2));

export function TestResultDialog({ result, onClose }: { result: Record<string, any> | null; onClose: () => void }) {
  return (
    <Modal open={!!result} title="连通性测试结果" onCancel={onClose} footer={<Button onClick={onClose}>关闭</Button>} width={720}>
      {result && (
        <Space direction="vertical" style={{ width: '100%' }}>
          {result.success ? (
            <Alert type="success" message={`测试成功 - 耗时 ${result.elapsed_seconds ?? 0}秒`} />
          ) : (
            <Alert type="error" message="测试失败" description={result.error || '未知错误'} />
          )}
          <Descriptions column={1} size="small" bordered>
            <Descriptions.Item label="HTTP 状态码">{result.status_code ?? '-'}</Descriptions.Item>
            <Descriptions.Item label="请求 URL">{result.url ?? '-'}</Descriptions.Item>
          </Descriptions>
          <div>请求 Payload:</div>
          <pre style={{ background: '#fafafa', padding: 8, maxHeight: 200, overflow: 'auto' }}>{pretty(result.request_payload)}</pre>
          <div>响应 Body:</div>
          <pre style={{ background: '#fafafa', padding: 8, maxHeight: 200, overflow: 'auto' }}>{pretty(result.response_body)}</pre>
        </Space>
      )}
    </Modal>
  );
}

export function ExamplesDialog({ items, onClose }: { items: any[] | null; onClose: () => void }) {
  return (
    <Modal open={!!items} title="已验证的模型配置案例" onCancel={onClose} footer={null} width={760}>
      <List
        dataSource={items ?? []}
        renderItem={(x: any) => (
          <List.Item>
            <Space direction="vertical" style={{ width: '100%' }}>
              <Space>
                <strong>{x.name}</strong>
                <Tag color={kindOf(x.kind ?? x.model_type).color}>{kindOf(x.kind ?? x.model_type).label}</Tag>
                <Tag color="green">已验证</Tag>
              </Space>
              <Typography.Text type="secondary">{x.description}</Typography.Text>
              <div>供应商: {x.provider ?? '-'} | 端点: {x.endpoint ?? x.api_endpoint ?? '-'}</div>
              <Collapse size="small" items={[{ key: 'r', label: '查看示例请求', children: <pre>{pretty(x.example_request ?? x.example_payload)}</pre> }]} />
            </Space>
          </List.Item>
        )}
      />
    </Modal>
  );
}

interface AutoForm {
  base_url: string;
  api_key: string;
  api_endpoint?: string;
  model_name: string;
}

/** "一键自动配置模型": the suggestion goes into a new-model form. */
export function AutoConfigureDialog({ open, onClose, onApply }: { open: boolean; onClose: () => void; onApply: (values: Record<string, any>) => void }) {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm<AutoForm>();
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ input: AutoForm; detected?: any; suggested?: any } | null>(null);

  const run = async (v: AutoForm) => {
    setBusy(true);
    try {
      const a = await adminApi.autoConfigureModel({ ...v, model_type_hint: undefined });
      if (detectionFailed(a?.detected)) message.error(a?.detected?.test_error || 'API 连通失败，请检查 Base URL / API Key 是否正确');
      setResult({ input: v, detected: a?.detected, suggested: a?.suggested });
    } catch (e) {
      message.error(refusalText(e, '自动配置请求失败'));
    } finally {
      setBusy(false);
    }
  };

  const apply = () => {
    if (!result) return;
    const s = result.suggested ?? {};
    onApply({
      ...detectionFields(result.detected, s),
      model_name: s.model_name ?? result.input.model_name,
      display_name: s.display_name ?? result.input.model_name,
      brand_alias: s.brand_alias,
      description: s.description,
      api_method: s.api_method ?? 'POST',
      base_url: s.base_url ?? result.input.base_url,
      api_key: result.input.api_key,
      is_active: s.is_active ?? true,
      is_default: s.is_default ?? false,
      sort_order: s.sort_order ?? 99,
    });
    message.success('已填入自动配置结果，请检查并确认后保存');
    setResult(null);
    form.resetFields();
  };

  const d = result?.detected;
  return (
    <Modal open={open} title="一键自动配置模型" onCancel={onClose} footer={null} width={640}>
      <Typography.Paragraph type="secondary">输入 Base URL、API Key 和模型标识，系统会尝试探测 API 格式并生成建议配置。</Typography.Paragraph>
      <Form form={form} layout="vertical" onFinish={(v) => void run(v)}>
        <Form.Item name="base_url" label="Base URL" rules={[{ required: true, message: '请输入 Base URL' }]}>
          <Input placeholder="https://api.example.com" />
        </Form.Item>
        <Form.Item name="api_key" label="API Key" rules={[{ required: true, message: '请输入 API Key' }]}>
          <Input.Password placeholder="sk-xxxxxxxxxxxxxxxx" />
        </Form.Item>
        <Form.Item name="api_endpoint" label="端点（可选）">
          <Input placeholder="/v1/images/generations" />
        </Form.Item>
        <Form.Item name="model_name" label="模型标识" rules={[{ required: true, message: '请输入模型标识' }]}>
          <Input placeholder="如: gpt-image-1" />
        </Form.Item>
        <Button type="primary" htmlType="submit" loading={busy}>开始自动配置</Button>
      </Form>
      {result && (
        <div style={{ marginTop: 16, border: '1px solid #f0f0f0', padding: 12 }}>
          <Typography.Title level={5}>检测结果</Typography.Title>
          <Descriptions column={1} size="small">
            <Descriptions.Item label="测试状态">{d?.test_success ? <Tag color="green">成功</Tag> : <Tag color="orange">需检查</Tag>}</Descriptions.Item>
            <Descriptions.Item label="建议供应商">{result.suggested?.provider ?? d?.provider ?? '-'}</Descriptions.Item>
            <Descriptions.Item label="建议模型名">{result.suggested?.model_name ?? '-'}</Descriptions.Item>
            <Descriptions.Item label="建议端点">{result.suggested?.api_endpoint || '-'}</Descriptions.Item>
          </Descriptions>
          {d?.test_error && <Alert type="warning" message={d.test_error} style={{ marginBottom: 8 }} />}
          <Button type="primary" onClick={apply}>应用到新增模型</Button>
        </div>
      )}
    </Modal>
  );
}

export function ModelDetailDialog({ model, onClose }: { model: ModelRow | null; onClose: () => void }) {
  const params = Array.isArray(model?.param_definitions) ? model!.param_definitions : [];
  return (
    <Modal open={!!model} title="模型详情" onCancel={onClose} footer={<Button onClick={onClose}>关闭</Button>} width={720}>
      {model && (
        <Descriptions column={1} size="small" bordered>
          <Descriptions.Item label="名称">{shownName(model)}</Descriptions.Item>
          <Descriptions.Item label="模型标识">{model.model_name}</Descriptions.Item>
          <Descriptions.Item label="品牌名称">{model.brand_alias || '-'}</Descriptions.Item>
          <Descriptions.Item label="供应商">{model.provider || '-'}</Descriptions.Item>
          <Descriptions.Item label="类型"><Tag color={kindOf(model.model_type).color}>{kindOf(model.model_type).label}</Tag></Descriptions.Item>
          <Descriptions.Item label="状态">
            <Space>
              <Tag color={model.is_active ? 'green' : 'default'}>{model.is_active ? '启用' : '禁用'}</Tag>
              <Tag color={model.is_verified ? 'blue' : 'default'}>{model.is_verified ? '已验证' : '未验证'}</Tag>
              {model.is_default && <Tag color="gold">默认</Tag>}
            </Space>
          </Descriptions.Item>
          <Descriptions.Item label="能力">{capabilityList(model.capabilities).map((c) => <Tag key={c}>{c}</Tag>)}</Descriptions.Item>
          <Descriptions.Item label="地址">{`${model.base_url ?? ''}${model.api_endpoint ?? ''}` || '-'}</Descriptions.Item>
          <Descriptions.Item label="请求方法">{model.api_method || 'POST'}</Descriptions.Item>
          <Descriptions.Item label="基础珀币">{model.base_cost ?? '-'}</Descriptions.Item>
          <Descriptions.Item label="参数">
            {params.length ? params.map((p: any) => <Tag key={p.name}>{p.name}{p.label ? `（${p.label}）` : ''}</Tag>) : '暂无参数定义'}
          </Descriptions.Item>
          <Descriptions.Item label="示例请求"><pre style={{ margin: 0 }}>{pretty(model.example_payload ?? {})}</pre></Descriptions.Item>
        </Descriptions>
      )}
    </Modal>
  );
}
