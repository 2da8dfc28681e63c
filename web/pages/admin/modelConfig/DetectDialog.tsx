// "自动探测参数": probes a model's API from a base address, key, model name and endpoint, and
// offers the suggested configuration or just its parameter definitions.
import { useEffect, useState } from 'react';
import { App as AntApp, Button, Form, Input, List, Modal, Space, Tag } from 'antd';
import { adminApi, refusalText } from '../adminApi';
import { detectionFailed } from './modelRecords';

export interface DetectSeed {
  base_url?: string;
  api_key?: string;
  model_name?: string;
  api_endpoint?: string;
  model_type_hint?: string;
}

export interface DetectAnswer {
  detected?: Record<string, any>;
  suggested?: Record<string, any>;
}

export function DetectDialog({ open, seed, onClose, onApplyAll, onApplyParams }: {
  open: boolean;
  seed: DetectSeed;
  onClose: () => void;
  onApplyAll: (a: DetectAnswer) => void;
  onApplyParams: (a: DetectAnswer) => void;
}) {
  const { message } = AntApp.useApp();
  const [form] = Form.useForm<DetectSeed>();
  const [busy, setBusy] = useState(false);
  const [answer, setAnswer] = useState<DetectAnswer | null>(null);

  useEffect(() => {
    if (open) {
      form.setFieldsValue(seed);
      setAnswer(null);
    }
  }, [open, seed, form]);

  const run = async (v: DetectSeed) => {
    setBusy(true);
    try {
      const a = (await adminApi.autoConfigureModel({ ...v, model_type_hint: seed.model_type_hint })) as DetectAnswer;
      setAnswer(a);
      if (detectionFailed(a.detected)) message.error('探测失败');
      else message.success(`探测完成，发现 ${a.suggested?.param_definitions?.length ?? 0} 个参数`);
    } catch (e) {
      message.error(refusalText(e, '探测失败'));
    } finally {
      setBusy(false);
    }
  };

  const d = answer?.detected;
  const s = answer?.suggested;
  return (
    <Modal open={open} title="自动探测参数" onCancel={onClose} footer={null} width={700}>
      <Form form={form} layout="vertical" onFinish={(v) => void run(v)}>
        <Form.Item name="base_url" label="Base URL" rules={[{ required: true, message: '请输入 API Base URL' }]}>
          <Input placeholder="https://api.example.com" />
        </Form.Item>
        <Form.Item name="api_key" label="API Key" rules={[{ required: true, message: '请输入 API Key' }]}>
          <Input.Password placeholder="9f3b7e10-2a8c-4d6e-b5f9-c1a0e7d3b284" />
        </Form.Item>
        <Form.Item name="model_name" label="模型名" rules={[{ required: true, message: '请输入模型名' }]}>
          <Input placeholder="doubao-seedream-4-5-251128" />
        </Form.Item>
        <Form.Item name="api_endpoint" label="端点（可选）">
          <Input placeholder="/v1/chat/completions" />
        </Form.Item>
        <Button type="primary" htmlType="submit" loading={busy}>{busy ? '探测中...' : '开始探测'}</Button>
      </Form>
      {answer && (
        <div style={{ marginTop: 16 }}>
          <Space wrap>
            <Tag color={d?.test_success ? 'green' : 'red'}>{d?.test_success ? 'API 连通成功' : 'API 连通失败'}</Tag>
            {d?.provider && <Tag>{d.provider}</Tag>}
            {d?.model_type && <Tag>{d.model_type}</Tag>}
            <Tag>直链下载 {s?.direct_download ? '支持' : '不支持'}</Tag>
            <Tag>URL访问 {s?.url_accessible ? '可访问' : '需中转'}</Tag>
          </Space>
          <List
            size="small"
            header="建议参数"
            dataSource={Array.isArray(s?.param_definitions) ? s!.param_definitions : []}
            locale={{ emptyText: '暂无参数定义' }}
            renderItem={(p: any) => <List.Item>{p.name} {p.label ? `（${p.label}）` : ''} {p.type && <Tag>{p.type}</Tag>}</List.Item>}
          />
          <Space>
            <Button type="primary" onClick={() => onApplyAll(answer)}>一键应用全部配置</Button>
            <Button onClick={() => onApplyParams(answer)}>仅应用参数定义</Button>
          </Space>
        </div>
      )}
    </Modal>
  );
}
