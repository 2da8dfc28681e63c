// The try-on results: a card grid, or in folder batch mode a list of rows with switches.
import { CheckCircleFilled, CloseCircleFilled, LoadingOutlined, RedoOutlined } from '@ant-design/icons';
import { Button, Empty, Space, Spin, Switch, Tag, Tooltip } from 'antd';
import { CardMenu } from '../../../kits/generation/CardMenu';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import { resultItemMenu } from '../../../kits/generation/resultItemMenu';
import { TRYON_DIR, type TryonTask } from '../state';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';

export interface TryonResultsProps {
  tasks: TryonTask[];
  urlOf: (t: TryonTask) => string;
  ratio: string;
  summary: string;
  rootPath: string;
  batchMode: boolean;
  batchHeader: string;
  batchRunning: boolean;
  onPreview: (t: TryonTask) => void;
  onRegenerate: (t: TryonTask) => void;
  /** What one picture's regeneration charges. */
  regeneratePrice: number | ShownPrice;
  onEdit: (t: TryonTask) => void;
  onCopy: (t: TryonTask) => void;
  onRemove: (t: TryonTask) => void;
  onSwitch: (t: TryonTask, on: boolean) => void;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? '';

function menuFor(t: TryonTask, url: string, p: TryonResultsProps) {
  const name = t.savedPath ? fileName(t.savedPath) : `${t.title || 'tryon'}-${t.id}.png`;
  return resultItemMenu(
    { path: t.savedPath || `gallery/${TRYON_DIR}/${name}`, name, url: url.startsWith('blob:') ? '' : url, category: TRYON_DIR },
    { rootPath: p.rootPath, onView: () => p.onPreview(t), onEditPrompt: () => p.onEdit(t), onRemove: () => p.onRemove(t) },
  );
}

const STATUS_TAG: Record<string, [string, string]> = {
  success: ['success', '完成'],
  failed: ['error', '失败'],
  queued: ['default', '排队'],
  running: ['processing', '生成中'],
};

function BatchRow({ t, p }: { t: TryonTask; p: TryonResultsProps }) {
  const url = p.urlOf(t);
  const skipped = t.batchEnabled === false && t.status === 'failed';
  const inFlight = t.status === 'queued' || t.status === 'running';
  const [color, label] = skipped ? ['warning', '已跳过'] : t.status === 'draft' ? ['default', '待提交'] : STATUS_TAG[t.status];
  return (
    <CardMenu menu={{ items: menuFor(t, url, p) }}>
      <div data-testid="tryon-batch-row" data-status={t.status} style={{ display: 'flex', alignItems: 'center', gap: 8, padding: 4, borderBottom: '1px solid #f0f0f0', opacity: t.batchEnabled === false ? 0.5 : 1 }}>
        <img src={url || t.productUrl} alt={t.title} style={{ width: 48, height: 48, objectFit: 'cover', borderRadius: 4, cursor: t.savedPath ? 'zoom-in' : 'default' }} onClick={() => t.savedPath && p.onPreview(t)} />
        <span style={{ flex: 1, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{t.title}</span>
        {skipped ? (
          <Tooltip title="此任务在本次批量提交时被跳过,可在批量任务列表中重新勾选后再次提交">
            <Tag color={color}>{label}</Tag>
          </Tooltip>
        ) : t.status === 'failed' ? (
          <Space size={2}>
            <Tooltip title={t.error || '生成失败'}>
              <Tag color={color}>{label}</Tag>
            </Tooltip>
            <Tooltip title="重新提交这一张">
              <Button size="small" type="text" icon={<RedoOutlined />} onClick={() => p.onRegenerate(t)}>
                {priceLabel('重生成', p.regeneratePrice)}
              </Button>
            </Tooltip>
          </Space>
        ) : (
          <Tag color={color}>{label}</Tag>
        )}
        <Tooltip title={t.batchEnabled === false ? '已关闭，下次提交时跳过' : '已开启，将提交此任务'}>
          <Switch size="small" checked={t.batchEnabled !== false} disabled={p.batchRunning || t.status === 'success' || skipped || inFlight} onChange={(v) => p.onSwitch(t, v)} />
        </Tooltip>
      </div>
    </CardMenu>
  );
}

function Card({ t, p }: { t: TryonTask; p: TryonResultsProps }) {
  const url = p.urlOf(t);
  return (
    <CardMenu menu={{ items: menuFor(t, url, p) }}>
      <div className={styles.resultCard} data-testid="tryon-card" data-status={t.status} style={{ display: 'flex', flexDirection: 'column' }}>
        <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 12, padding: '2px 4px' }}>
          <span>{t.title}</span>
          <span>
            {t.status === 'success' && <CheckCircleFilled style={{ color: '#52c41a' }} />}
            {t.status === 'failed' && <CloseCircleFilled style={{ color: '#ff4d4f' }} />}
            {(t.status === 'queued' || t.status === 'running') && <LoadingOutlined />}
          </span>
        </div>
        <div style={{ aspectRatio: p.ratio.includes(':') ? p.ratio.replace(':', ' / ') : '1 / 1', background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
          {t.status === 'success' && url ? (
            <img className={styles.resultImage} src={url} alt={t.title} data-testid="tryon-card-image" onClick={() => p.onPreview(t)} onDoubleClick={() => p.onPreview(t)} />
          ) : t.status === 'failed' ? (
            <span style={{ color: '#ff4d4f', padding: 8, fontSize: 12 }}>{t.error || '生成失败'}</span>
          ) : (
            <Spin tip={t.status === 'queued' ? '排队中' : '生成中'}>
              <div style={{ width: 80, height: 80 }} />
            </Spin>
          )}
        </div>
        {t.status === 'success' && !t.savedPath && <span style={{ color: '#faad14', fontSize: 12 }}>未保存</span>}
        <Space size={2} style={{ padding: 2 }}>
          <Button size="small" onClick={() => p.onRegenerate(t)}>{priceLabel('重生成', p.regeneratePrice)}</Button>
          <Button size="small" onClick={() => p.onEdit(t)}>编辑</Button>
          <Button size="small" onClick={() => p.onCopy(t)}>复制</Button>
        </Space>
      </div>
    </CardMenu>
  );
}

export function TryonResults(p: TryonResultsProps) {
  return (
    <div data-testid="tryon-results">
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 8 }}>
        <span style={{ fontWeight: 600 }}>生成结果</span>
        <span style={{ color: '#888', fontSize: 12 }}>{p.batchMode ? p.batchHeader : p.summary}</span>
        <Tag>{p.tasks.length} 张</Tag>
      </div>
      {p.tasks.length === 0 ? (
        <Empty description="上传商品图后点击生成，结果会逐张显示在这里" />
      ) : p.batchMode ? (
        <div data-testid="tryon-batch-list">{p.tasks.map((t) => <BatchRow key={t.id} t={t} p={p} />)}</div>
      ) : (
        <div className={styles.resultGrid}>{p.tasks.map((t) => <Card key={t.id} t={t} p={p} />)}</div>
      )}
    </div>
  );
}
