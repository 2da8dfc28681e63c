// One upload block of the try-on page (products or models) on the shared image grid.
import { Tag } from 'antd';
import { ImageGrid } from '../../../kits/generation/ImageGrid';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import type { TryonImage } from '../state';

export interface TryonImageBlockProps {
  title: string;
  images: TryonImage[];
  max: number;
  onChange: (images: TryonImage[]) => void;
  onFiles: (files: File[], replaceAt?: number) => void;
  inert?: boolean;
  testId: string;
}

/** The images of a new url order: each url takes the first unused image that has it. */
export function reorderByUrls(images: TryonImage[], urls: string[]): TryonImage[] {
  const pool = [...images];
  return urls.flatMap((u) => {
    const at = pool.findIndex((x) => x.url === u);
    return at < 0 ? [] : pool.splice(at, 1);
  });
}

export function TryonImageBlock({ title, images, max, onChange, onFiles, inert, testId }: TryonImageBlockProps) {
  return (
    <div className={styles.section} style={inert ? { opacity: 0.45, pointerEvents: 'none' } : undefined} aria-disabled={inert || undefined}>
      <div className={styles.sectionTitle}>
        {title} <Tag>{images.length}/{max}</Tag>
      </div>
      <ImageGrid
        testId={testId}
        images={images.map((x) => x.url)}
        max={max}
        onChange={(urls) => onChange(reorderByUrls(images, urls))}
        onFiles={onFiles}
        addText="点击或拖拽上传"
        limitText={(n) => `最多 ${n} 张`}
        previewTitle="预览"
      />
    </div>
  );
}
