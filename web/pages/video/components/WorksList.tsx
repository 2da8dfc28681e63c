// "视频作品": the composed films and the media added by hand.
import { Dropdown, Empty, Typography } from 'antd';
import type { WorkRow } from '../studio/types';

export function WorksList({ rows, onDelete }: { rows: WorkRow[]; onDelete: (id: string) => void }) {
  const shown = rows.filter((r) => r.outputKind === 'final_work' || r.outputKind === 'manual_editor');
  if (!shown.length) return <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="尚未生成完整作品或手动添加素材" />;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      {shown.map((r) => (
        <Dropdown key={r.id} trigger={['contextMenu']} menu={{ items: [{ key: 'del', label: '删除此任务', onClick: () => onDelete(r.id) }] }}>
          <div data-testid="work-row" style={{ border: '1px solid #f0f0f0', borderRadius: 6, padding: 8 }}>
            <Typography.Text strong>{r.label}</Typography.Text>
            <div style={{ fontSize: 12, color: '#666' }}>{r.status}</div>
            {r.videoUrl ? <video src={r.videoUrl} controls style={{ width: '100%', maxHeight: 240, background: '#000', marginTop: 4 }} /> : null}
            {r.audioUrl ? <audio src={r.audioUrl} controls style={{ width: '100%', marginTop: 4 }} /> : null}
            {r.localPath ? <div style={{ fontSize: 12, wordBreak: 'break-all' }}>本地视频: {r.localPath}</div> : null}
            {r.audioLocalPath ? <div style={{ fontSize: 12, wordBreak: 'break-all' }}>本地音频: {r.audioLocalPath}</div> : null}
            {r.error ? <Typography.Text type="danger">{r.error}</Typography.Text> : null}
          </div>
        </Dropdown>
      ))}
    </div>
  );
}
