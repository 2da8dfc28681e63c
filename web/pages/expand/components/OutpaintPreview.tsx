// The picture inside its planned canvas, the added strips tinted blue and labelled with their
// unscaled pixel counts; redrawn on every change and when the window is resized.
import { useEffect, useRef } from 'react';
import { loadCanvasImage } from '../../../services/files/canvasImage';
import type { OutpaintPlan } from '../outpaintPlan';

const FILL = 'rgba(30, 120, 255, 0.35)';
const STROKE = 'rgba(30, 120, 255, 0.8)';
const ORIGINAL = 'rgba(30, 120, 255, 0.6)';

interface Props {
  imageUrl: string;
  plan: OutpaintPlan | null;
  originalSize: { width: number; height: number } | null;
}

function label(ctx: CanvasRenderingContext2D, text: string, x: number, y: number, angle: number) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(angle);
  ctx.font = '13px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = '#fff';
  ctx.fillText(text, 0, 0);
  ctx.restore();
}

export function OutpaintPreview({ imageUrl, plan, originalSize }: Props) {
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const box = boxRef.current;
    if (!canvas || !box) return;
    let image: HTMLImageElement | null = null;
    let cancelled = false;
    const draw = () => {
      const ctx = canvas.getContext('2d');
      if (!ctx) return;
      const areaW = box.clientWidth;
      const areaH = box.clientHeight;
      canvas.width = areaW;
      canvas.height = areaH;
      ctx.clearRect(0, 0, areaW, areaH);
      if (!image || !plan || !originalSize) return;
      const canvasW = originalSize.width + plan.left + plan.right;
      const canvasH = originalSize.height + plan.top + plan.bottom;
      const f = Math.min(areaW / canvasW, areaH / canvasH);
      const ox = (areaW - canvasW * f) / 2;
      const oy = (areaH - canvasH * f) / 2;
      const ix = ox + plan.left * f;
      const iy = oy + plan.top * f;
      const iw = originalSize.width * f;
      const ih = originalSize.height * f;
      ctx.drawImage(image, ix, iy, iw, ih);
      const strips: Array<{ n: number; rect: [number, number, number, number]; text: string; angle: number }> = [
        { n: plan.top, rect: [ox, oy, canvasW * f, plan.top * f], text: `↑ ${plan.top}px`, angle: 0 },
        { n: plan.bottom, rect: [ox, iy + ih, canvasW * f, plan.bottom * f], text: `↓ ${plan.bottom}px`, angle: 0 },
        { n: plan.left, rect: [ox, iy, plan.left * f, ih], text: `← ${plan.left}px`, angle: -Math.PI / 2 },
        { n: plan.right, rect: [ix + iw, iy, plan.right * f, ih], text: `→ ${plan.right}px`, angle: Math.PI / 2 },
      ];
      for (const s of strips) {
        if (s.n <= 0) continue;
        const [x, y, w, h] = s.rect;
        ctx.fillStyle = FILL;
        ctx.fillRect(x, y, w, h);
        ctx.strokeStyle = STROKE;
        ctx.lineWidth = 2;
        ctx.setLineDash([]);
        ctx.strokeRect(x, y, w, h);
        label(ctx, s.text, x + w / 2, y + h / 2, s.angle);
      }
      ctx.strokeStyle = ORIGINAL;
      ctx.lineWidth = 2;
      ctx.setLineDash([4, 4]);
      ctx.strokeRect(ix, iy, iw, ih);
      ctx.setLineDash([]);
    };
    if (imageUrl) {
      loadCanvasImage(imageUrl)
        .then((img) => {
          if (cancelled) return;
          image = img;
          draw();
        })
        .catch(() => {});
    } else draw();
    window.addEventListener('resize', draw);
    return () => {
      cancelled = true;
      window.removeEventListener('resize', draw);
    };
  }, [imageUrl, plan, originalSize]);

  return (
    <div ref={boxRef} style={{ position: 'absolute', inset: 0 }}>
      <canvas ref={canvasRef} data-testid="outpaint-preview" style={{ display: 'block' }} />
    </div>
  );
}
