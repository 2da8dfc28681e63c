// State of the registration's slider puzzle: loading a picture, dragging the piece, checking the drop.
import { useCallback, useRef, useState } from 'react';
import { getCaptcha, verifyCaptcha, type CaptchaAnswer } from '../authApi';
import { responseDetail } from '../apiClient';

export interface PuzzleState {
  captcha: CaptchaAnswer | null;
  loading: boolean;
  verified: boolean;
  verifying: boolean;
  dragging: boolean;
  error: string;
  offset: number;
}

const INITIAL_PUZZLE: PuzzleState = { captcha: null, loading: false, verified: false, verifying: false, dragging: false, error: '', offset: 0 };

export function usePuzzle() {
  const [state, setState] = useState<PuzzleState>(INITIAL_PUZZLE);
  // Read by the drag listeners and the registration, which must see the latest drop.
  const stateRef = useRef(state);
  stateRef.current = state;

  const load = useCallback(async () => {
    setState((s) => ({ ...s, loading: true, error: '', verified: false, offset: 0 }));
    try {
      const captcha = await getCaptcha();
      setState((s) => ({ ...s, captcha, loading: false, verified: captcha?.whitelisted === true }));
    } catch (e) {
      const detail = responseDetail(e);
      const error = detail == null ? '加载滑块失败,请刷新页面重试' : typeof detail === 'string' ? detail : '加载滑块失败';
      setState((s) => ({ ...s, loading: false, error }));
    }
  }, []);

  const verify = useCallback(async () => {
    const { captcha, offset } = stateRef.current;
    if (!captcha || captcha.whitelisted) return;
    setState((s) => ({ ...s, verifying: true }));
    try {
      await verifyCaptcha({ captcha_key: captcha.captcha_key, x_offset: Math.round(offset) });
      setState((s) => ({ ...s, verifying: false, verified: true, error: '' }));
    } catch (e) {
      console.warn('[Login] captcha verify failed:', e);
      const detail = responseDetail(e);
      setState((s) => ({ ...s, verifying: false, verified: false, offset: 0, error: typeof detail === 'string' && detail ? detail : '滑块验证失败' }));
    }
  }, []);

  return { state, setState, load, verify, stateRef };
}

export type Puzzle = ReturnType<typeof usePuzzle>;
