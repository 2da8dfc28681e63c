// Workflows started from a template: the list, one workflow's progress node by node, and the
// manual completion of the running node.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Button, Card, Col, Descriptions, Empty, Input, Progress, Row, Space, Tag, Typography } from 'antd';
import { CheckCircleOutlined, ClockCircleOutlined, CloseCircleOutlined, LoadingOutlined } from '@ant-design/icons';
import {
  completeWorkflowNode,
  createWorkflowFromTemplate,
  getWorkflow,
  getWorkflowStatus,
  getWorkflowTemplate,
  getWorkflows,
  startWorkflow,
  type Workflow as WorkflowRecord,
  type WorkflowNodeState,
  type WorkflowTemplate,
} from '../../services/templates/templates';
import { refusalText } from '../admin/adminApi';
import { cut, parseOutput } from './templateFilters';

const FLOW_COLORS: Record<string, string> = { RUNNING: 'processing', COMPLETED: 'success', FAILED: 'error', PAUSED: 'warning' };
const NODE_COLORS: Record<string, string> = { RUNNING: 'processing', SUCCESS: 'success', FAILED: 'error' };
const NODE_TINTS: Record<string, string> = { RUNNING: '#e6f4ff', SUCCESS: '#f6ffed', FAILED: '#fff1f0' };
const time = (v?: string) => (v ? new Date(v).toLocaleString() : '-');

function statusIcon(status: string | undefined) {
  if (status === 'RUNNING') return <LoadingOutlined style={{ color: '#1677ff' }} />;
  if (status === 'COMPLETED' || status === 'SUCCESS') return <CheckCircleOutlined style={{ color: '#52c41a' }} />;
  if (status === 'FAILED') return <CloseCircleOutlined style={{ color: '#ff4d4f' }} />;
  return <ClockCircleOutlined style={{ color: '#999' }} />;
}

function WorkflowDetail({ id, onBack }: { id: WorkflowRecord['id']; onBack: () => void }) {
  const { message } = AntApp.useApp();
  const [flow, setFlow] = useState<WorkflowRecord | null>(null);
  const [nodes, setNodes] = useState<WorkflowNodeState[]>([]);
  const [currentNode, setCurrentNode] = useState<string | null>(null);
  const [template, setTemplate] = useState<WorkflowTemplate | null>(null);
  const [output, setOutput] = useState('');

  const load = useCallback(async () => {
    try {
      const [w, s] = await Promise.all([getWorkflow(id), getWorkflowStatus(id)]);
      setFlow(w);
      setNodes(Array.isArray(s?.nodes) ? s.nodes : []);
      setCurrentNode(s?.workflow?.currentNodeId ?? w?.currentNodeId ?? null);
      if (w?.templateId !== undefined && w?.templateId !== null) setTemplate(await getWorkflowTemplate(w.templateId));
      else setTemplate(null);
    } catch {
      message.error('加载工作流详情失败');
    }
  }, [id, message]);

  useEffect(() => {
    void load();
  }, [load]);

  const start = async () => {
    try {
      await startWorkflow(id);
      message.success('工作流已启动');
      void load();
    } catch (e) {
      message.error(refusalText(e, '启动失败'));
    }
  };

  const complete = async (nodeId: string) => {
    const { value, unreadable } = parseOutput(output);
    if (unreadable) message.warning('输出数据不是有效的 JSON，已忽略');
    try {
      await completeWorkflowNode(id, nodeId, value);
      message.success('节点已完成');
      setOutput('');
      void load();
    } catch {
      message.error('节点操作失败');
    }
  };

  const tNodes = template?.nodes ?? [];
  const tEdges = template?.edges ?? [];
  const stateOf = (nodeId: string) => nodes.find((n) => n.nodeId === nodeId);
  const labelOf = (nodeId: string | null | undefined) => (nodeId ? tNodes.find((n) => n.id === nodeId)?.label || nodeId : '-');
  const running = nodes.find((n) => n.status === 'RUNNING');

  return (
    <div>
      <Space style={{ marginBottom: 16 }}>
        <Button onClick={onBack}>返回列表</Button>
        <Typography.Title level={4} style={{ margin: 0 }}>{flow?.name || '工作流详情'}</Typography.Title>
        {flow && <Tag color={FLOW_COLORS[flow.status] ?? 'default'}>{flow.status}</Tag>}
        <Button onClick={() => void load()}>刷新</Button>
        {flow?.status === 'DRAFT' && <Button type="primary" onClick={() => void start()}>启动工作流</Button>}
      </Space>
      <Card title="执行进度" style={{ marginBottom: 16 }}>
        <Progress percent={Math.round(Number(flow?.progress ?? 0))} status={flow?.status === 'FAILED' ? 'exception' : flow?.status === 'COMPLETED' ? 'success' : undefined} />
        <Descriptions column={2} size="small">
          <Descriptions.Item label="工单号">{flow?.taskNo || '-'}</Descriptions.Item>
          <Descriptions.Item label="当前节点">{labelOf(currentNode)}</Descriptions.Item>
          <Descriptions.Item label="创建时间">{time(flow?.createdAt)}</Descriptions.Item>
          <Descriptions.Item label="启动时间">{time(flow?.startedAt)}</Descriptions.Item>
          <Descriptions.Item label="结束时间">{time(flow?.finishedAt)}</Descriptions.Item>
          <Descriptions.Item label="错误信息">{flow?.errorMessage || '-'}</Descriptions.Item>
        </Descriptions>
      </Card>
      {flow?.status === 'RUNNING' && running && (
        <Card title="节点操作" style={{ marginBottom: 16 }}>
          <Typography.Paragraph>在下方输入节点输出数据（JSON格式），然后点击「完成」推进工作流。</Typography.Paragraph>
          <Input.TextArea rows={3} value={output} onChange={(e) => setOutput(e.target.value)} placeholder='{"result": "输出数据"}' aria-label="节点输出数据" />
          <div style={{ marginTop: 8 }}>当前运行节点：{running.nodeId}</div>
        </Card>
      )}
      <Card title="节点编排" extra={`${tNodes.length} 个节点，${tEdges.length} 条边`} style={{ marginBottom: 16 }}>
        {tNodes.length === 0 ? (
          <Empty description="此工作流没有关联模板，或模板无节点定义。" />
        ) : (
          <Row gutter={[12, 12]}>
            {tNodes.map((n) => {
              const st = stateOf(n.id);
              const status = st?.status ?? 'PENDING';
              return (
                <Col span={8} key={n.id}>
                  <div
                    data-testid="workflow-node"
                    style={{ border: `2px solid ${n.id === currentNode ? '#1677ff' : '#f0f0f0'}`, background: NODE_TINTS[status] ?? '#fff', borderRadius: 8, padding: 12 }}
                  >
                    <Space>
                      {statusIcon(status)}
                      <strong>{n.label || n.id}</strong>
                      {n.type && <Tag>{n.type}</Tag>}
                      <Tag color={NODE_COLORS[status] ?? 'default'}>{status}</Tag>
                    </Space>
                    {tEdges
                      .filter((e) => e.source === n.id)
                      .map((e) => (
                        <div key={e.id} style={{ fontSize: 12, color: '#666' }}>
                          {e.label || `${n.label || n.id} → ${labelOf(e.target)}`}
                        </div>
                      ))}
                    {status === 'RUNNING' && flow?.status === 'RUNNING' && (
                      <Button size="small" type="primary" style={{ marginTop: 8 }} onClick={() => void complete(n.id)}>完成</Button>
                    )}
                  </div>
                </Col>
              );
            })}
          </Row>
        )}
      </Card>
      <Card title="节点状态详情">
        {nodes.map((n) => (
          <div key={n.nodeId} style={{ marginBottom: 8 }}>
            <Space wrap>
              <strong>{labelOf(n.nodeId)}</strong>
              <Tag color={NODE_COLORS[n.status] ?? 'default'}>{n.status}</Tag>
              <span>开始：{time(n.startedAt)}</span>
              <span>完成：{time(n.finishedAt)}</span>
              {n.errorMessage && <Typography.Text type="danger">错误：{n.errorMessage}</Typography.Text>}
            </Space>
          </div>
        ))}
      </Card>
    </div>
  );
}

export function Workflow() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const templateId = new URLSearchParams(location.search).get('templateId');
  const [flows, setFlows] = useState<WorkflowRecord[]>([]);
  const [shown, setShown] = useState<WorkflowRecord['id'] | null>(null);
  const created = useRef<string | null>(null);

  const load = useCallback(async () => {
    try {
      const list = await getWorkflows();
      setFlows(Array.isArray(list) ? list : []);
    } catch {
      message.error('加载工作流失败');
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    if (!templateId || created.current === templateId) return;
    created.current = templateId;
    void (async () => {
      try {
        const flow = await createWorkflowFromTemplate(templateId, '新工作流');
        message.success('工作流已创建');
        // A reload must not create a second workflow from the same address.
        navigate(location.pathname, { replace: true });
        setShown(flow.id);
        void load();
      } catch (e) {
        message.error(refusalText(e, '创建失败'));
      }
    })();
  }, [templateId, message, navigate, location.pathname, load]);

  if (shown !== null) {
    return (
      <div style={{ padding: 24 }}>
        <WorkflowDetail id={shown} onBack={() => (setShown(null), void load())} />
      </div>
    );
  }

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>工作流列表</Typography.Title>
      {flows.length === 0 ? (
        <Empty description="暂无工作流" />
      ) : (
        <Row gutter={[16, 16]}>
          {flows.map((w) => (
            <Col span={8} key={String(w.id)}>
              <Card hoverable onClick={() => setShown(w.id)} title={<Space>{statusIcon(w.status)}{w.name}</Space>} extra={<Tag color={FLOW_COLORS[w.status] ?? 'default'}>{w.status}</Tag>}>
                <div>工单号：{w.taskNo || '-'}</div>
                <div>进度：{Math.round(Number(w.progress ?? 0))}%</div>
                <div>创建：{time(w.createdAt)}</div>
                <div>启动：{time(w.startedAt)}</div>
                <div>当前节点：{w.currentNodeId || '-'}</div>
                {w.errorMessage && <Typography.Text type="danger">错误：{cut(w.errorMessage, 40)}</Typography.Text>}
                <Progress percent={Math.round(Number(w.progress ?? 0))} size="small" />
              </Card>
            </Col>
          ))}
        </Row>
      )}
    </div>
  );
}

export default Workflow;
