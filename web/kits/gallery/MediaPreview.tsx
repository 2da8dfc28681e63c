// The media preview: images fitted to the window, audio and video with controls, Markdown
// documents rendered without any raw HTML (a shop file must not run script in this page).
import { useEffect, useState } from 'react';
import { Modal, Spin } from 'antd';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { decodeText } from '../../services/gallery/shopFiles';
import { entryFileRef } from './galleryActions';
import { getGalleryFiles } from './galleryFiles';
import { entryDisplayUrl } from './tools/convertImage';
import { MarkdownText } from '../generation/MarkdownText';

export { MarkdownText };

export interface MediaPreviewProps {
  entry: GalleryEntry | null;
  root: string;
  onClose: () => void;
  /** Dialog width; the gallery panel's preview takes most of the window. */
  width?: string | number;
}

export function MediaPreview({ entry, root, onClose, width = '90%' }: MediaPreviewProps) {
  const [url, setUrl] = useState('');
  const [doc, setDoc] = useState<string | null>(null);
  const [docError, setDocError] = useState(false);
  const isDoc = !!entry && entry.name.toLowerCase().endsWith('.md');

  useEffect(() => {
    if (!entry) return;
    let alive = true;
    setUrl('');
    setDoc(null);
    setDocError(false);
    if (entry.name.toLowerCase().endsWith('.md')) {
      const ref = entryFileRef(entry, root);
      (ref ? getGalleryFiles().readFile(ref.root, ref.category, ref.name) : Promise.reject(new Error('no path')))
        .then((bytes) => alive && setDoc(decodeText(bytes)))
        .catch(() => alive && setDocError(true));
    } else {
      void entryDisplayUrl(entry).then((u) => alive && setUrl(u));
    }
    return () => {
      alive = false;
    };
  }, [entry, root]);

  let body: React.ReactNode;
  if (!entry) body = null;
  else if (isDoc) body = docError ? <div>文档读取失败</div> : doc === null ? <Spin /> : <MarkdownText text={doc} />;
  else if (!url) body = <Spin />;
  else if (entry.mediaType === 'video') body = <video src={url} controls style={{ maxWidth: '100%', maxHeight: '85vh' }} />;
  else if (entry.mediaType === 'audio') body = <audio src={url} controls style={{ width: '100%' }} />;
  else body = <img data-testid="media-preview-image" src={url} alt={entry.name} style={{ maxWidth: '100%', maxHeight: '85vh', display: 'block', margin: '0 auto' }} />;

  return (
    <Modal title={entry?.name || '媒体预览'} open={!!entry} onCancel={onClose} footer={null} width={width} centered>
      {body}
    </Modal>
  );
}

export default MediaPreview;
