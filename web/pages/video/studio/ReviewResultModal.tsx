// The storyboard review dialog: the total score, the overall comments, and per direction its
// score, issues and suggestions.
import { Button, Card, Modal, Typography } from 'antd';
import type { StoryboardReview } from './types';

function lines(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((v) => (typeof v === 'string' ? v : JSON.stringify(v))).filter((v) => v.trim());
  if (typeof value === 'string' && value.trim()) return [value];
  return [];
}

const score = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);

export interface ReviewResultModalProps {
  open: boolean;
  result: StoryboardReview | null;
  onClose: () => void;
}

export function ReviewResultModal({ open, result, onClose }: ReviewResultModalProps) {
  const directions = Array.isArray(result?.directions_review) ? result!.directions_review : [];
  return (
    <Modal
      open={open}
      title={`分镜评审结果（总分 ${score(result?.overall_score)}/100）`}
      onCancel={onClose}
      footer={<Button onClick={onClose}>关闭</Button>}
      width={760}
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
