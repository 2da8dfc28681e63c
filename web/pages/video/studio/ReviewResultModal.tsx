// The storyboard review dialog: the total score, the overall comments, and per direction its
// score, issues and suggestions. The seller reads it beside the paid steps it leads to: it sits
// above the page's pinned action area, which stays in view and can be pressed while it is open.
import { Button, Card, Modal, Typography } from 'antd';
import { useEffect, useState } from 'react';
import type { StoryboardReview } from './types';

function lines(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((v) => (typeof v === 'string' ? v : JSON.stringify(v))).filter((v) => v.trim());
  if (typeof value === 'string' && value.trim()) return [value];
  return [];
}

const score = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);

const GAP = 8;
/** Below this the dialog keeps a readable height and may reach over the area. */
const MIN_HEIGHT = 240;

/** The highest top of the page's action areas in the window while `open`, following their moves; undefined without one. */
export function useActionAreaTop(open: boolean): number | undefined {
  const [top, setTop] = useState<number>();
  useEffect(() => {
    if (!open) return;
    const areas = [...document.querySelectorAll('[data-testid="action-area"]')];
    if (!areas.length) return setTop(undefined);
    const measure = () => setTop(Math.min(...areas.map((a) => a.getBoundingClientRect().top)));
    measure();
    // An area grows when a run's lines appear, and moves with the window and the page.
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : undefined;
    for (const a of areas) observer?.observe(a);
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [open]);
  return top;
}

export interface ReviewResultModalProps {
  open: boolean;
  result: StoryboardReview | null;
  onClose: () => void;
}

export function ReviewResultModal({ open, result, onClose }: ReviewResultModalProps) {
  const directions = Array.isArray(result?.directions_review) ? result!.directions_review : [];
  const areaTop = useActionAreaTop(open);
  const room = areaTop === undefined ? undefined : Math.max(MIN_HEIGHT, areaTop - 2 * GAP);
  return (
    <Modal
      open={open}
      title={`分镜评审结果（总分 ${score(result?.overall_score)}/100）`}
      onCancel={onClose}
      footer={<Button onClick={onClose}>关闭</Button>}
      width={760}
      // No mask, and the window around the dialog lets clicks through to the page.
      mask={false}
      style={{ top: GAP, paddingBottom: 0 }}
      styles={{
        wrapper: { pointerEvents: 'none' },
        content: room === undefined ? undefined : { maxHeight: room, display: 'flex', flexDirection: 'column' },
        body: room === undefined ? undefined : { overflowY: 'auto', flex: '1 1 auto', minHeight: 0 },
      }}
    >
      {result?.overall_comments ? <Typography.Paragraph>{String(result.overall_comments)}</Typography.Paragraph> : null}
      {directions.map((d, i) => (
        <Card key={`${d.direction_id ?? i}`} size="small" style={{ marginBottom: 12 }} title={`${d.direction_label || d.direction_id || `方向 ${i + 1}`} · 得分 ${score(d.direction_score)}/100`}>
          <Typography.Text strong>问题：</Typography.Text>
          <ul>{lines(d.issues).map((t, k) => <li key={k}>{t}</li>)}</ul>
          <Typography.Text strong>优化建议：</Typography.Text>
          <ul>{lines(d.suggestions).map((t, k) => <li key={k}>{t}</li>)}</ul>
        </Card>
      ))}
    </Modal>
  );
}
