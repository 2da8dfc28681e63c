// "云端服务健康": processes, resources and outside services of the cloud host.
import { Button, Card, Col, Progress, Row, Space, Tag } from 'antd';
import type { CloudHealth } from '../../../services/system/systemStatus';
import { OVERALL_TAG, PROCESS_ROWS, memoryColor, otherUnitsText } from './statusTexts';

function Line({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div style={{ marginBottom: 6 }}>
      <span style={{ color: '#8c8c8c', marginRight: 8 }}>{label}</span>
      {children}
    </div>
  );
}

export function CloudHealthCard({ health, onRefresh }: { health: CloudHealth; onRefresh: () => void }) {
  const tag = OVERALL_TAG[String(health.overall)] ?? OVERALL_TAG.error;
  const counts = health.processes?.counts ?? {};
  const expected = health.processes?.expected ?? {};
  const guard = health.process_singletons_guard;
  const lock = health.singleton_lock;
  const unit = health.systemd_units?.['ambercove.service'];
  return (
    <Card
      data-testid="cloud-health"
      title={
        <Space>
          云端服务健康
          <Tag color={tag.color}>{tag.text}</Tag>
          <span>{health.alert_count ?? 0} 项告警</span>
          {health.generated_at && <span style={{ color: '#8c8c8c', fontSize: 12 }}>检测于 {new Date(health.generated_at).toLocaleString()}</span>}
        </Space>
      }
      extra={<Button size="small" onClick={onRefresh}>刷新</Button>}
      style={{ marginBottom: 16 }}
    >
      <Row gutter={16}>
        <Col span={8}>
          <h4>进程</h4>
          {PROCESS_ROWS.map(([label, keys]) => (
            <div key={label}>
              <strong>{label}</strong>
              {keys.map((k) => {
                const fine = counts[k] !== undefined && counts[k] === expected[k];
                return (
                  <div key={k} style={{ fontSize: 12 }}>
                    <span style={{ color: fine ? '#52c41a' : '#ff4d4f' }}>{fine ? '●' : '✗'}</span> {k} {counts[k] ?? 0}/{expected[k] ?? 0}
                  </div>
                );
              })}
            </div>
          ))}
        </Col>
        <Col span={8}>
          <h4>资源 / 单例守护</h4>
          <Line label="内存">
            <Progress percent={Math.round(Number(health.memory?.percent ?? 0))} strokeColor={memoryColor(health.memory?.percent)} size="small" />
            <span style={{ fontSize: 12 }}>{health.memory?.used_mb ?? 0} / {health.memory?.total_mb ?? 0} MB</span>
          </Line>
          <Line label="Singleton 锁">{lock?.held_by_pid ? `worker_pid=${lock.held_by_pid}` : String(lock?.message ?? '-').slice(0, 30)}</Line>
          <Line label="进程自检 (5min)">{guard?.alerts_count ?? 0} 项告警 {guard?.checked_at && `@ ${new Date(guard.checked_at).toLocaleTimeString()}`}</Line>
          {health.store && !health.mysql ? (
            <Line label="数据存储">{`${health.store.engine ?? '-'} ${health.store.version ?? ''} · ${health.store.file ?? '-'} · ${Number(health.store.size_mb ?? 0).toFixed(1)} MB`}</Line>
          ) : (
            <Line label="MySQL">{`${health.mysql?.threads_connected ?? 0}/${health.mysql?.max_connections ?? 0} (${health.mysql?.use_percent ?? 0}%)`}</Line>
          )}
        </Col>
        <Col span={8}>
          <h4>COS / 外部</h4>
          <Line label="COS bucket">{`${health.cos?.total_objects ?? 0} 个 / ${Number(health.cos?.total_size_mb ?? 0).toFixed(1)} MB (${health.cos?.old_30d_count ?? 0} 个超 30 天)`}</Line>
          {(health.redis || !health.store) && (
            <Line label="Redis">{`v${health.redis?.version ?? '-'} · ${health.redis?.connected_clients ?? 0} clients`}</Line>
          )}
          <Line label="ambercove.service">{`${unit?.active ?? '-'}/${unit?.enabled ?? '-'}`}</Line>
          <Line label="其他 Celery unit">{otherUnitsText(health.systemd_units)}</Line>
        </Col>
      </Row>
      {(health.alerts ?? []).map((a, i) => (
        <div key={i} style={{ color: '#cf1322' }}>{a}</div>
      ))}
      {guard?.alerts?.length ? (
        <div style={{ marginTop: 8 }}>
          <div>进程自检告警（{guard.alerts.length} 项）</div>
          {guard.alerts.map((a, i) => (
            <div key={i} style={{ fontSize: 12 }}>[{a.severity}] {a.message}</div>
          ))}
        </div>
      ) : null}
    </Card>
  );
}
