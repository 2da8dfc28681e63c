// One card of a set page's result grid: the current version (or its video), the running, failed
// and not-saved overlays, the label, version dots and a right-click menu. Texts and menu come from
// the page.
import { CheckCircleFilled, LoadingOutlined, PlayCircleOutlined, PictureOutlined } from '@ant-design/icons';
import { Button, Tooltip, type MenuProps } from 'antd';
import { CardMenu } from '../CardMenu';
import { useEffect, useState } from 'react';
import { retryPendingSaves } from '../../../services/saving';
import { EMPTY_SLOT_TEXT, MISSING_FILE_TEXT, type ResultSlot } from './types';

export interface SetResultCardTexts {
  running: string;
  regenerating: string;
  failed: string;
  unknownError: string;
  /** The paid redraw of a failed member; a page gives it its price. */
  retry: string;
  /** Writing a drawn member's file again: free, so never the paid retry's label. */
  retrySave: string;
  videoRunning: string;
  success: string;
  loadFailed: string;
  /** A set member whose file is gone: neither a failed run nor something to retry. */
  missing: string;
  /** A set member never drawn: not a failed run, though it can be drawn (the paid retry). */
  empty: string;
  /** Waiting to be submitted; the running text when a page does not tell the two apart. */
  queued?: string;
  /** A submit whose receipt was lost, while the service is asked about it. */
  unconfirmed?: string;
  unconfirmedHint?: string;
}

export const DEFAULT_CARD_TEXTS: SetResultCardTexts = {
  running: '生成中...',
  regenerating: '重新生成中...',
  failed: '生成失败',
  unknownError: '未知错误',
  retry: '重试',
  retrySave: '重试',
  videoRunning: '视频生成中...',
  success: '生成成功',
  loadFailed: '✖ 加载失败',
  missing: MISSING_FILE_TEXT,
  empty: EMPTY_SLOT_TEXT,
};

export interface SetResultCardProps {
  slot: ResultSlot;
  /** Address of the current version, resolved by the page. */
  imageUrl: string;
  menuItems: MenuProps['items'];
  onMenuClick: (key: string) => void;
  onOpen: () => void;
  onRetry: () => void;
  onToggleVideo?: () => void;
  texts?: Partial<SetResultCardTexts>;
  /** How many characters of the label the card shows. */
  labelChars?: number;
  /** CSS aspect ratio of the card ("3 / 4" by default). */
  aspectRatio?: string;
  /** Shown in place of a picture that cannot be loaded. */
  fallbackImage?: string;
}

const overlay: React.CSSProperties = {
  position: 'absolute',
  inset: 0,
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  justifyContent: 'center',
  gap: 6,
  color: '#fff',
  fontSize: 13,
};

export function SetResultCard({ slot, imageUrl, menuItems, onMenuClick, onOpen, onRetry, onToggleVideo, texts, labelChars = 4, aspectRatio = '3 / 4', fallbackImage }: SetResultCardProps) {
  const t = { ...DEFAULT_CARD_TEXTS, ...texts };
  const [broken, setBroken] = useState(false);
  useEffect(() => setBroken(false), [imageUrl]);
  const running = slot.status === 'queued' || slot.status === 'running';
  const showVideo = !!slot.isVideoMode && !!slot.videoUrl;
  return (
    <CardMenu menu={{ items: menuItems, onClick: ({ key }) => onMenuClick(String(key)) }}>
      <div
        data-testid="set-card"
        data-position={slot.positionId}
        data-status={slot.status}
        role="button"
        tabIndex={0}
        // The second press of a double click (on a menu item above the card, say) opens nothing.
        onClick={(e) => e.detail <= 1 && onOpen()}
        onKeyDown={(e) => e.key === 'Enter' && onOpen()}
        style={{ position: 'relative', aspectRatio, borderRadius: 8, overflow: 'hidden', background: '#f5f5f5', border: '1px solid #eee', cursor: 'pointer' }}
      >
        {showVideo ? (
          <video src={slot.videoUrl} controls muted loop style={{ width: '100%', height: '100%', objectFit: 'cover' }} onClick={(e) => e.stopPropagation()} />
        ) : imageUrl && !broken ? (
          <img src={imageUrl} alt={slot.positionLabel} onError={() => setBroken(true)} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
        ) : broken && fallbackImage ? (
          <img src={fallbackImage} alt={slot.positionLabel} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
        ) : broken ? (
          <div style={{ ...overlay, color: '#999' }}>{t.loadFailed}</div>
        ) : null}
        {running && (
          <div style={{ ...overlay, background: 'rgba(0,0,0,0.45)' }}>
            <LoadingOutlined spin style={{ fontSize: 22 }} />
            <span>{slot.regenerating ? t.regenerating : slot.status === 'queued' && t.queued ? t.queued : t.running}</span>
          </div>
        )}
        {slot.status === 'unconfirmed' && t.unconfirmed && (
          <div data-testid="set-card-unconfirmed" style={{ ...overlay, background: 'rgba(0,0,0,0.45)' }}>
            <LoadingOutlined spin style={{ fontSize: 22 }} />
            <span>{t.unconfirmed}</span>
            {t.unconfirmedHint && <span style={{ fontSize: 12, opacity: 0.85 }}>{t.unconfirmedHint}</span>}
          </div>
        )}
        {slot.status === 'failed' && slot.error === MISSING_FILE_TEXT && (
          <div data-testid="set-card-missing" style={{ ...overlay, background: 'rgba(0,0,0,0.35)' }}>
            <span>{t.missing}</span>
          </div>
        )}
        {slot.status === 'failed' && slot.error !== MISSING_FILE_TEXT && (
          <div style={{ ...overlay, background: 'rgba(0,0,0,0.55)' }}>
            {slot.error === EMPTY_SLOT_TEXT ? (
              <span data-testid="set-card-empty">{t.empty}</span>
            ) : (
              <Tooltip title={slot.error || t.unknownError}>
                <span data-testid="set-card-failed">{t.failed}</span>
              </Tooltip>
            )}
            <Button
              size="small"
              onClick={(e) => {
                e.stopPropagation();
                onRetry();
              }}
            >
              {t.retry}
            </Button>
          </div>
        )}
        {slot.status === 'save_failed' && (
          // Drawn and paid for, its file not written yet: the saver's retry writes it, nothing is drawn again.
          <div data-testid="set-card-unsaved" style={{ position: 'absolute', left: 0, right: 0, bottom: 0, display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 4, padding: '4px 6px', background: 'rgba(250,140,22,0.9)', color: '#fff', fontSize: 12 }}>
            <Tooltip title={slot.error}>
              <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{slot.error || '未保存'}</span>
            </Tooltip>
            <Button
              size="small"
              onClick={(e) => {
                e.stopPropagation();
                retryPendingSaves();
              }}
            >
              {t.retrySave}
            </Button>
          </div>
        )}
        {slot.generatingVideo && (
          <div style={{ ...overlay, background: 'rgba(0,0,0,0.35)' }}>
            <LoadingOutlined spin />
            <span>{t.videoRunning}</span>
          </div>
        )}
        <div
          style={{ position: 'absolute', left: 6, top: 6, maxWidth: 'calc(100% - 34px)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', background: 'rgba(0,0,0,0.6)', color: '#fff', borderRadius: 4, padding: '0 6px', fontSize: 12 }}
          data-testid="set-card-label"
          title={slot.positionLabel}
        >
          {slot.positionLabel.slice(0, labelChars)}
        </div>
        {slot.status === 'success' && (
          <Tooltip title={t.success}>
            <CheckCircleFilled style={{ position: 'absolute', right: 6, top: 6, color: '#52c41a', fontSize: 16 }} />
          </Tooltip>
        )}
        {slot.versions.length > 1 && (
          <div data-testid="set-card-dots" style={{ position: 'absolute', bottom: 6, left: 0, right: 0, display: 'flex', justifyContent: 'center', gap: 4 }}>
            {slot.versions.map((v, i) => (
              <span key={v.createdAt + i} style={{ width: 6, height: 6, borderRadius: 3, background: i === slot.currentVersion ? '#1677ff' : 'rgba(255,255,255,0.8)' }} />
            ))}
          </div>
        )}
        {slot.videoUrl && onToggleVideo && (
          <Button
            size="small"
            shape="circle"
            icon={showVideo ? <PictureOutlined /> : <PlayCircleOutlined />}
            style={{ position: 'absolute', right: 6, bottom: 6 }}
            onClick={(e) => {
              e.stopPropagation();
              onToggleVideo();
            }}
          />
        )}
      </div>
    </CardMenu>
  );
}

export default SetResultCard;
