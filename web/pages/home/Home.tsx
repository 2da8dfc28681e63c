// The home page: the current shop, the balance and plan, quick actions and the latest tasks.
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Button, Card, Col, Empty, List, Row, Space, Statistic, Tag, Typography } from 'antd';
import { AppstoreOutlined, SyncOutlined } from '@ant-design/icons';
import { useStore } from '../../shell/store';
import { apiClient } from '../../shell/apiClient';
import { getTasks } from '../../services/tasks/taskApi';
import { isModelVisibleToUsers, type AITask, type ModelConfig, type TaskTypeConfig } from '../../services/cloud/taskTypes';
import { formatPoints, pointsFormatter } from '../../shell/pointsFormat';

const STATUS_TAGS: Record<string, { color?: string; label: string }> = {
  success: { color: 'green', label: '成功' },
  running: { color: 'blue', label: '生成中' },
  queued: { color: 'orange', label: '排队中' },
  failed: { color: 'red', label: '失败' },
  cancelled: { label: '已取消' },
};

export function Home() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const currentProject = useStore((s) => s.currentProject);
  const pointsBalance = useStore((s) => s.pointsBalance);
  const subscription = useStore((s) => s.subscription);
  const [tasks, setTasks] = useState<AITask[]>([]);
  const [initRunning, setInitRunning] = useState(false);

  useEffect(() => {
    let alive = true;
    getTasks()
      .then((answer) => {
        if (alive) setTasks(answer.tasks.slice(0, 5));
      })
      .catch(() => {
        /* the list stays empty */
      });
    return () => {
      alive = false;
    };
  }, []);

  const systemInit = async () => {
    if (initRunning) return;
    setInitRunning(true);
    try {
      const [types, models] = await Promise.all([
        apiClient.get<{ success?: boolean; items?: TaskTypeConfig[] }>('/task-types'),
        apiClient.get<{ success?: boolean; items?: ModelConfig[] }>('/admin/models', { params: { is_active: true } }),
      ]);
      let taskTypeCount = 0;
      if (types?.success) {
        const list = Array.isArray(types.items) ? types.items : [];
        useStore.getState().setTaskTypeConfigs(list);
        taskTypeCount = list.length;
      }
      if (models?.success) {
        try {
          localStorage.removeItem('modelConfigs');
        } catch {
          /* ignored */
        }
        const visible = (Array.isArray(models.items) ? models.items : []).filter(isModelVisibleToUsers);
        useStore.getState().setModelConfigs(visible);
        message.success('系统初始化完成：' + visible.length + ' 个公开模型，' + taskTypeCount + ' 个任务类型');
      }
    } catch (error) {
      console.error('系统初始化失败:', error);
      message.error('系统初始化失败，请检查网络后重试');
    } finally {
      setInitRunning(false);
    }
  };

  return (
    <div>
      {currentProject && (
        <Card style={{ marginBottom: 16 }}>
          <Space align="center" size={12}>
            <span style={{ fontSize: 32 }}>🏪</span>
            <div>
              <Typography.Text strong style={{ fontSize: 18 }}>
                {currentProject.name}
              </Typography.Text>
              <div style={{ color: '#999', fontSize: 12 }}>📁 {currentProject.rootPath}</div>
            </div>
          </Space>
        </Card>
      )}
      <Row gutter={16} style={{ marginBottom: 16 }}>
        <Col xs={24} md={12}>
          <Card>
            <Statistic title="当前珀币余额" value={pointsBalance} formatter={pointsFormatter} valueStyle={{ color: '#3f8600' }} />
          </Card>
        </Col>
        <Col xs={24} md={12}>
          <Card>
            <Statistic
              title="当前套餐"
              value={typeof subscription?.planName === 'string' && subscription.planName ? subscription.planName : '未订阅'}
              valueStyle={{ color: '#1677ff' }}
            />
          </Card>
        </Col>
      </Row>
      <Card title="快捷操作" style={{ marginBottom: 16 }}>
        <Space wrap>
          <Button icon={<AppstoreOutlined />} onClick={() => navigate('/library')}>
            作品库
          </Button>
          <Button icon={<SyncOutlined spin={initRunning} />} onClick={() => void systemInit()}>
            系统初始化
          </Button>
        </Space>
      </Card>
      <Card title="最近任务">
        {tasks.length === 0 ? (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} />
        ) : (
          <List
            dataSource={tasks}
            renderItem={(t) => {
              const tag = STATUS_TAGS[String(t.status)] ?? { label: String(t.status) };
              const points = (t as { pointsConsumed?: number }).pointsConsumed ?? t.costPoints ?? 0;
              return (
                <List.Item data-testid="home-task">
                  <Space>
                    <Tag color={tag.color}>{tag.label}</Tag>
                    <span>任务 #{t.id}</span>
                    <span style={{ color: '#999' }}>- {formatPoints(points)}珀币</span>
                  </Space>
                </List.Item>
              );
            }}
          />
        )}
      </Card>
    </div>
  );
}

export default Home;
