import { useCallback } from 'react';
import { useStore } from './store';
import { useEffectAfterFirstPaint } from './afterFirstPaint';

/** Runs the system initialisation whenever a token exists and it has not succeeded yet (the first
 *  time once the first frame is out). */
export function useSystemInit() {
  const token = useStore((s) => s.token);
  const initialized = useStore((s) => s.systemInitialized);
  const initError = useStore((s) => s.initError);
  const doInit = useCallback(() => useStore.getState().fullSystemInit(), []);

  useEffectAfterFirstPaint(() => {
    if (token && !initialized) void doInit();
  }, [token, initialized, doInit]);

  return {
    isInitialized: initialized,
    isLoading: Boolean(token) && !initialized && !initError,
    error: initError,
    doInit,
  };
}
