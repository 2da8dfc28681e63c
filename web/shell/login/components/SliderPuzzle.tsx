// The slider puzzle: the picture with its loose piece and the rail the seller drags it along.
import { useEffect, useRef, type CSSProperties } from 'react';
import { Typography } from 'antd';
import type { Puzzle } from '../usePuzzle';

const { Text } = Typography;

const IMAGE_WIDTH = 320;
const IMAGE_HEIGHT = 160;
const PIECE = 50;

export function SliderPuzzle({ puzzle }: { puzzle: Puzzle }) {
  const { state, setState, load, verify, stateRef } = puzzle;
  const imageRef = useRef<HTMLDivElement>(null);

  const offsetFor = (clientX: number) => {
    const rect = imageRef.current?.getBoundingClientRect();
    const left = rect?.left ?? 0;
    const width = rect?.width || IMAGE_WIDTH;
    return Math.min(Math.max(clientX - left, 0), width - PIECE);
  };

  useEffect(() => {
    if (!state.dragging) return;
    const move = (e: MouseEvent | TouchEvent) => {
      const x = 'touches' in e ? e.touches[0]?.clientX : (e as MouseEvent).clientX;
      if (typeof x === 'number') setState((s) => ({ ...s, offset: offsetFor(x) }));
    };
    const up = () => {
      if (!stateRef.current.dragging) return;
      setState((s) => ({ ...s, dragging: false }));
      void verify();
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('touchmove', move);
    window.addEventListener('mouseup', up);
    window.addEventListener('touchend', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('touchmove', move);
      window.removeEventListener('mouseup', up);
      window.removeEventListener('touchend', up);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.dragging]);

  const start = (clientX: number) => {
    if (stateRef.current.verified || !stateRef.current.captcha) return;
    setState((s) => ({ ...s, offset: offsetFor(clientX), dragging: true }));
  };

  const box: CSSProperties = { width: IMAGE_WIDTH, padding: 12, border: '1px solid #d9d9d9', borderRadius: 6, textAlign: 'center' };
  if (state.loading) return <div style={box}>加载中...</div>;
  if (!state.captcha) {
    if (state.error)
      return (
        <div style={box}>
          <Text type="danger">{state.error}</Text>{' '}
          <a onClick={() => void load()}>重试</a>
        </div>
      );
    return <div style={box}>加载中...</div>;
  }
  if (state.captcha.whitelisted) return <div style={{ ...box, color: '#389e0d' }}>✓ 已通过环境校验</div>;

  const knobColor = state.verified ? '#52c41a' : state.verifying ? '#fa8c16' : '#1677ff';
  const knobText = state.verified ? '✓' : state.verifying ? '...' : '➤';
  const hint = state.verified ? '已通过验证' : state.verifying ? '验证中...' : state.error || '拖动滑块完成拼图';
  const ratio = state.offset / (IMAGE_WIDTH - PIECE);
  return (
    <div style={{ width: IMAGE_WIDTH }}>
      <div ref={imageRef} style={{ position: 'relative', width: IMAGE_WIDTH, height: IMAGE_HEIGHT, userSelect: 'none' }}>
        <img src={state.captcha.background} alt="" draggable={false} style={{ width: IMAGE_WIDTH, height: IMAGE_HEIGHT, display: 'block' }} />
        <img
          src={state.captcha.slider}
          alt=""
          draggable={false}
          style={{ position: 'absolute', left: state.offset, top: state.captcha.y, width: PIECE, height: PIECE }}
        />
      </div>
      <div
        data-testid="captcha-rail"
        onMouseDown={(e) => start(e.clientX)}
        onTouchStart={(e) => e.touches[0] && start(e.touches[0].clientX)}
        style={{ position: 'relative', width: IMAGE_WIDTH, height: 36, marginTop: 8, background: '#f0f0f0', borderRadius: 18, cursor: 'pointer', userSelect: 'none' }}
      >
        <div
          style={{
            position: 'absolute',
            top: 2,
            left: `calc(${ratio * 100}% - ${ratio * 32}px)`,
            width: 32,
            height: 32,
            borderRadius: 16,
            background: knobColor,
            color: '#fff',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {knobText}
        </div>
        <div style={{ lineHeight: '36px', textAlign: 'center', color: '#8c8c8c', fontSize: 13 }}>{hint}</div>
      </div>
      {state.error && !state.verified && (
        <div style={{ marginTop: 4, fontSize: 12 }}>
          <Text type="danger">{state.error}</Text> <a onClick={() => void load()}>换一张</a>
        </div>
      )}
    </div>
  );
}
