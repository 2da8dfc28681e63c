// "编辑提示词": the stored prompt of an image (of a set: its cover), edited and handed to the page
// that made it, which opens with the set loaded.
import { useEffect, useState } from 'react';
import { Button, Input, Modal, Spin, Typography } from 'antd';
import { useNavigate } from 'react-router-dom';
import { isPng, readPngMetadata } from '../../services/files/pngMetadata';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { entryFileRef } from '../../kits/gallery/galleryActions';
import { getGalleryFiles } from '../../kits/gallery/galleryFiles';
import { EDIT_METADATA_KEY, EDIT_PROMPT_KEY, setLoadRoute } from '../../kits/gallery/galleryConstants';
import { coverOf } from './panel/useEntryTools';
import { rejectionText } from '../../services/rejectionText';

export interface EditPromptModalProps {
  entry: GalleryEntry | null;
  root: string;
  onClose: () => void;
}

export function editTargetRoute(entry: Pick<GalleryEntry, 'setGroupId' | 'setKind' | 'category'>): string {
  if (entry.setGroupId && entry.setKind !== 'video_set') return `${setLoadRoute(entry.category)}?loadSet=${encodeURIComponent(entry.setGroupId)}&editFromGallery=1`;
  return '/all-power-drawing?editFromGallery=1';
}

export function EditPromptModal({ entry, root, onClose }: EditPromptModalProps) {
  const navigate = useNavigate();
  const [loading, setLoading] = useState(false);
  const [meta, setMeta] = useState<Record<string, string>>({});
  const [prompt, setPrompt] = useState('');
  const [readFailure, setReadFailure] = useState('');

  useEffect(() => {
    if (!entry) return;
    let alive = true;
    setLoading(true);
    setMeta({});
    setPrompt('');
    setReadFailure('');
    const ref = entryFileRef(coverOf(entry), root);
    (async () => {
      try {
        if (!ref) return;
        const bytes = await getGalleryFiles().readFile(ref.root, ref.category, ref.name);
        if (!isPng(bytes)) return;
        const m = readPngMetadata(bytes);
        if (!alive) return;
        setMeta(m);
        setPrompt(m.prompt ?? '');
      } catch (e) {
        console.warn('[EditPrompt] 读取PNG元数据失败:', e);
        if (alive) setReadFailure(rejectionText(e, '无法读取文件'));
      } finally {
        if (alive) setLoading(false);
      }
    })();
    return () => {
      alive = false;
    };
  }, [entry, root]);

  const regenerate = () => {
    if (!entry) return;
    try {
      localStorage.setItem(EDIT_PROMPT_KEY, prompt);
      localStorage.setItem(
        EDIT_METADATA_KEY,
        JSON.stringify({
          model: meta.model,
          size: meta.size,
          ref_images: meta.ref_images,
          aspect_ratio: meta.aspect_ratio,
          resolution: meta.resolution,
          taskType: meta.taskType || 'detail_page',
        }),
      );
    } catch {
      /* storage full: the page opens without the hand-off */
    }
    onClose();
    navigate(editTargetRoute(entry));
  };

  const refs = meta.ref_images ?? '';
  const facts = [meta.model && ` | 模型: ${meta.model}`, meta.size && ` | ${meta.size}`, meta.resolution && ` | ${meta.resolution}`, meta.aspect_ratio && ` | ${meta.aspect_ratio}`]
    .filter(Boolean)
    .join('');
  return (
    <Modal title="编辑提示词 - 重新生成" open={!!entry} onCancel={onClose} footer={null} width={640} destroyOnClose>
      {loading ? (
        <div style={{ textAlign: 'center', padding: 24 }}>
          <Spin tip="正在读取PNG元数据...">
            <div style={{ height: 40 }} />
          </Spin>
        </div>
      ) : (
        <>
          <Typography.Paragraph>
            {entry?.name}
            {facts}
          </Typography.Paragraph>
          {readFailure && <Typography.Paragraph type="danger">{`读取PNG元数据失败：${readFailure}`}</Typography.Paragraph>}
          <Input.TextArea rows={8} value={prompt} onChange={(e) => setPrompt(e.target.value)} placeholder="输入新的提示词..." />
          {refs && <Typography.Paragraph type="secondary" style={{ marginTop: 8 }}>{`参考图: ${refs.slice(0, 100)}...`}</Typography.Paragraph>}
          <Button type="primary" style={{ marginTop: 12 }} disabled={!prompt.trim()} onClick={regenerate}>
            重新生成
          </Button>
        </>
      )}
    </Modal>
  );
}

export default EditPromptModal;
