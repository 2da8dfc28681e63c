// A tab's picture drawn at the box's width with a canvas over it for the tab's overlay, or the
// hint to load one.
import type { CanvasHTMLAttributes, CSSProperties, Ref } from 'react';

export function NoImage() {
  return <div style={{ color: '#999', padding: 40, textAlign: 'center' }}>请加载图片</div>;
}

export interface PictureCanvasProps extends Omit<CanvasHTMLAttributes<HTMLCanvasElement>, 'width' | 'height' | 'style'> {
  /** The measured box (the width the picture is drawn at). */
  boxRef: (el: HTMLDivElement | null) => void;
  src: string;
  alt: string;
  /** The picture's drawn size; null until both the box and the picture are measured. */
  display: { w: number; h: number } | null;
  canvasRef: Ref<HTMLCanvasElement>;
  cursor: CSSProperties['cursor'];
  'data-testid': string;
}

export function PictureCanvas({ boxRef, src, alt, display, canvasRef, cursor, ...canvas }: PictureCanvasProps) {
  return (
    <div ref={boxRef} style={{ position: 'relative', width: '100%' }}>
      {src && display ? (
        <>
          <img src={src} alt={alt} style={{ width: display.w, height: display.h, display: 'block' }} />
          <canvas ref={canvasRef} width={display.w} height={display.h} style={{ position: 'absolute', left: 0, top: 0, cursor }} {...canvas} />
        </>
      ) : (
        <NoImage />
      )}
    </div>
  );
}
