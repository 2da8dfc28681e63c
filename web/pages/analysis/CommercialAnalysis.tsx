// 商业分析: a form that returns a fixed, structured example conclusion (no service behind it).
import { Button, Card, Col, Descriptions, Empty, Form, Input, Row, Tag, Typography } from 'antd';
import { useState } from 'react';
import { toast } from '../../kits/generation/toast';

interface CommercialForm {
  source: string;
  angle?: string;
  note?: string;
}

export const COMMERCIAL_CONCLUSION = {
  conclusion: '商品主视觉需要更突出卖点，建议强化高对比度与利益点文案。',
  opportunities: ['主卖点前置', '缩短首屏文案', '增加平台差异化版本'],
  risks: ['信息层级过多', 'CTA 不够明显'],
};

export function CommercialAnalysis() {
  const [result, setResult] = useState<{ source: string; angle: string } | null>(null);
  return (
    <div style={{ padding: 16 }} data-testid="commercial-analysis-page">
      <Typography.Title level={4}>商业分析</Typography.Title>
      <Typography.Paragraph type="secondary">支持 URL 或图片链接输入，快速输出结构化分析结论，供模板迭代和后续任务流转使用。</Typography.Paragraph>
      <Row gutter={16}>
        <Col span={10}>
          <Card title="分析输入">
            <Form<CommercialForm>
              layout="vertical"
              initialValues={{ angle: '转化' }}
              onFinish={(v) => {
                setResult({ source: v.source, angle: v.angle?.trim() || '转化' });
                toast('success', '分析完成');
              }}
            >
              <Form.Item label="URL / 图片链接" name="source" rules={[{ required: true, message: '请输入链接' }]}>
                <Input placeholder="https://example.com/item/123" />
              </Form.Item>
              <Form.Item label="分析角度" name="angle">
                <Input placeholder="转化 / 点击 / 复购" />
              </Form.Item>
              <Form.Item label="备注" name="note">
                <Input.TextArea rows={3} placeholder="补充商品背景、渠道信息或对比对象" />
              </Form.Item>
              <Button type="primary" htmlType="submit">分析</Button>
            </Form>
          </Card>
        </Col>
        <Col span={14}>
          <Card title="结构化结果">
            {result ? (
              <Descriptions column={1} bordered size="small">
                <Descriptions.Item label="来源">{result.source}</Descriptions.Item>
                <Descriptions.Item label="分析角度"><Tag color="blue">{result.angle}</Tag></Descriptions.Item>
                <Descriptions.Item label="结论">{COMMERCIAL_CONCLUSION.conclusion}</Descriptions.Item>
                <Descriptions.Item label="优化机会">{COMMERCIAL_CONCLUSION.opportunities.join('；')}</Descriptions.Item>
                <Descriptions.Item label="风险提示">{COMMERCIAL_CONCLUSION.risks.join('；')}</Descriptions.Item>
              </Descriptions>
            ) : (
              <Empty description="提交分析后显示结构化结果" />
            )}
          </Card>
        </Col>
      </Row>
    </div>
  );
}

export default CommercialAnalysis;
