// Two images over each other: the right one whole, the left one clipped at a split that follows
// the pointer across the box.
import { useRef, useState } from 'react';
import { splitPercent } from './resultFiles';

export function CompareView({ left, right, height = 420 }: { left: string; right: string; height?: number | string }) {
  const box = useRef<HTMLDivElement>(null);
  const [split, setSplit] = useState(50);
  const follow = (clientX: number) => {
    const rect = box.current?.getBoundingClientRect();
    if (rect) setSplit(splitPercent(clientX, rect));
  };
  const img = { position: 'absolute' as const, inset: 0, width: '100%', height: '100%', objectFit: 'contain' as const };
  return (
    <div>
      <div
        ref={box}
        data-testid="compare-box"
        onMouseMove={(e) => follow(e.clientX)}
        onTouchMove={(e) => e.touches[0] && follow(e.touches[0].clientX)}
        style={{ position: 'relative', height, background: '#f5f5f5', cursor: 'ew-resize', overflow: 'hidden', userSelect: 'none' }}
      >
        <img src={right} alt="右图" style={img} draggable={false} />
        <img src={left} alt="左图" style={{ ...img, clipPath: `inset(0 ${100 - split}% 0 0)` }} draggable={false} data-testid="compare-left" />
        <div style={{ position: 'absolute', top: 0, bottom: 0, left: `${split}%`, width: 2, background: '#1677ff' }} />
      </div>
      <div style={{ textAlign: 'center' }}>{split}%</div>
    </div>
  );
}
