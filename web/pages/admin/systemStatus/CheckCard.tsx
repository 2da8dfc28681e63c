// One check of the service as a card: status, action, and the rows its kind carries.
import type { ReactNode } from 'react';
import { Button, Card, Progress, Space, Table, Tag, Typography } from 'antd';
import type { StatusCheck } from '../../../services/system/systemStatus';
import { CHECK_ACTIONS, STATUS_TAG, barStatus, queueAlarm, queueText } from './statusTexts';

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div style={{ display: 'flex', gap: 8, fontSize: 13, marginBottom: 4 }}>
      <span style={{ color: '#8c8c8c', minWidth: 96 }}>{label}</span>
      <span style={{ flex: 1 }}>{children}</span>
    </div>
  );
}

const tagOf = (status: string | undefined) => STATUS_TAG[String(status)] ?? STATUS_TAG.error;

export function CheckCard({ name, check, onAction }: { name: string; check: StatusCheck; onAction?: (name: string) => void }) {
  const action = CHECK_ACTIONS[name];
  const status = name === 'stuck_tasks' ? (Number(check.count ?? 0) > 0 ? 'warn' : 'ok') : check.status;
  const tag = tagOf(status);
  return (
    <Card
      size="small"
      data-testid={`check-${name}`}
      title={<Space>{check.label ?? name}<Tag color={tag.color}>{tag.text}</Tag></Space>}
      extra={action && onAction && <Button size="small" danger onClick={() => onAction(name)}>{action.button}</Button>}
    >
      {check.message && <Row label="消息">{check.message}</Row>}
      {typeof check.latency_ms === 'number' && name !== 'beat' && (
        <Row label="延迟"><span style={{ color: check.latency_ms > 1000 ? '#fa8c16' : undefined }}>{check.latency_ms} ms</span></Row>
      )}
      {Array.isArray(check.workers) && check.workers.length > 0 && (
        <Row label="Worker">{check.workers.map((w) => <div key={w.name}>{w.name}: {w.active_tasks} 活跃任务</div>)}</Row>
      )}
      {check.queues && <Row label="队列深度"><span style={{ color: queueAlarm(check.queues) ? '#ff4d4f' : undefined }}>{queueText(check.queues)}</span></Row>}
      {check.heartbeat && <Row label="心跳">{check.heartbeat.healthy ? `${check.heartbeat.last_beat_ago_seconds ?? 0} 秒前` : '超时'}</Row>}
      {Array.isArray(check.oom_events_recent) && check.oom_events_recent.length > 0 && (
        <Row label="最近 OOM">{check.oom_events_recent.slice(0, 3).map((e, i) => <div key={i}>{String(e).slice(0, 120)}</div>)}</Row>
      )}
      {name === 'memory' && (
        <>
          <Row label="可用内存">{check.mem_available_mb ?? '-'} MB / {check.mem_total_mb ?? '-'} MB</Row>
          <Row label="已用百分比"><Progress percent={Math.round(Number(check.mem_used_percent ?? 0))} status={barStatus(check.mem_used_percent, 80, 60)} size="small" /></Row>
          <Row label="Swap">{`${check.swap_used_percent ?? 0}% (${check.swap_free_mb ?? 0} MB 空闲 / ${check.swap_total_mb ?? 0} MB 总量)`}</Row>
          <Row label="今日 OOM 事件">{check.oom_count_today ?? 0}</Row>
        </>
      )}
      {name === 'disk' && (
        <>
          <Row label="磁盘用量">{check.disk_used_gb ?? '-'} GB / {check.disk_total_gb ?? '-'} GB</Row>
          <Row label="已用百分比"><Progress percent={Math.round(Number(check.disk_used_percent ?? 0))} status={barStatus(check.disk_used_percent, 85, 70)} size="small" /></Row>
          <Row label="日志目录">{check.log_dir_mb ?? 0} MB</Row>
          <Row label="归档目录">{check.archive_dir_mb ?? 0} MB</Row>
          <Row label="Prisma 缓存">{check.prisma_cache_mb ?? 0} MB</Row>
          <Row label="孤儿 Prisma 引擎">{check.orphan_prisma_count ?? 0}</Row>
        </>
      )}
      {name === 'cos_garbage' && (
        <>
          <Row label="Bucket">{`${check.bucket ?? '-'} / ${check.region ?? '-'}`}</Row>
          <Row label="检查范围">Material 中的 COS URL</Row>
          <Row label="清理规则">仅清理明确返回 404 的 URL</Row>
          <Row label="保护规则">PENDING / PROCESSING / RUNNING AITask 引用保留</Row>
        </>
      )}
      {name === 'stuck_tasks' && (
        <>
          <Typography.Paragraph>共 {Number(check.count ?? 0)} 个任务卡在 PENDING</Typography.Paragraph>
          {Array.isArray(check.tasks) && check.tasks.length > 0 && (
            <Table
              size="small"
              pagination={false}
              rowKey={(t) => String(t.id)}
              dataSource={check.tasks.slice(0, 10)}
              columns={[
                { title: 'ID', dataIndex: 'id' },
                { title: '类型', dataIndex: 'type' },
                { title: '模型', dataIndex: 'model' },
                { title: '创建时间', dataIndex: 'createdAt', render: (v: string) => <span style={{ whiteSpace: 'nowrap' }}>{v ? new Date(v).toLocaleString() : '-'}</span> },
                // wraps in the room the other columns leave: a cut prompt made the columns share the width evenly, and the time ran over it
                { title: 'Prompt', dataIndex: 'prompt' },
              ]}
            />
          )}
        </>
      )}
      {name.startsWith('provider_') && (
        <>
          {check.name && <Row label="名称">{check.name}</Row>}
          {check.base_url && <Row label="Base URL"><Typography.Text copyable>{check.base_url}</Typography.Text></Row>}
          {check.models && <Row label="模型">{Array.isArray(check.models) ? check.models.join(', ') : check.models}</Row>}
          {check.bucket && <Row label="Bucket">{check.bucket}</Row>}
        </>
      )}
    </Card>
  );
}
