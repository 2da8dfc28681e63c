// A set page's stored state while it is shown: the parameters (written on every change) and the
// session record (written 2 s after the last change and when the page closes). Every write is
// announced; another instance of the page takes the slots over when they differ, and reads the
// stored slots again when an instance finished its set.
import { useCallback, useEffect, useRef, useState } from 'react';
import { announceSetSlots, type SetPageStore } from './setState';
import type { ResultSlot } from './types';

export type Patch<X> = Partial<X> | ((x: X) => Partial<X>);

export function useSetSession<P, S extends { tasks: T[] }, T extends ResultSlot>(store: SetPageStore<P, S, T>) {
  const [params, setParamsState] = useState<P>(store.loadParams);
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const [session, setSession] = useState<S>(store.startSession);
  const sessionRef = useRef(session);
  const [instanceId] = useState(store.newInstanceId);

  const setParams = useCallback(
    (patch: Partial<P>) =>
      setParamsState((cur) => {
        const next = { ...cur, ...patch };
        store.saveParams(next);
        return next;
      }),
    [store],
  );
  // The ref is the source of truth, so a write right after a change stores the change.
  const patchSession = useCallback((patch: Patch<S>) => {
    const cur = sessionRef.current;
    const next = { ...cur, ...(typeof patch === 'function' ? patch(cur) : patch) };
    sessionRef.current = next;
    setSession(next);
  }, []);
  const patchSlot = useCallback(
    (positionId: string, patch: Patch<T>) =>
      patchSession((s) => ({ tasks: s.tasks.map((t) => (t.positionId === positionId ? { ...t, ...(typeof patch === 'function' ? patch(t) : patch) } : t)) }) as Partial<S>),
    [patchSession],
  );
  const removeSlot = useCallback(
    (positionId: string) => patchSession((s) => ({ tasks: s.tasks.filter((t) => t.positionId !== positionId) }) as Partial<S>),
    [patchSession],
  );
  const persist = useCallback(() => announceSetSlots(store.stateEvent, instanceId, store.saveSession(sessionRef.current)), [store, instanceId]);
  /** Once every slot is finished the record is written and the page's other instances read it. */
  const finalizeIfDone = useCallback(() => {
    const slots = sessionRef.current.tasks;
    if (slots.length && slots.every((t) => t.status === 'success' || t.status === 'failed')) {
      persist();
      window.dispatchEvent(new Event(store.finalizedEvent));
    }
  }, [persist, store]);

  useEffect(() => {
    const timer = setTimeout(persist, 2000);
    return () => clearTimeout(timer);
  }, [session, persist]);
  useEffect(() => () => persist(), [persist]);
  useEffect(() => {
    const reload = () => patchSession({ tasks: store.storedSlots() } as Partial<S>);
    const takeOver = (e: Event) => {
      const tasks = store.slotsFromOtherInstance((e as CustomEvent).detail, instanceId, sessionRef.current.tasks);
      if (tasks) patchSession({ tasks } as Partial<S>);
    };
    window.addEventListener(store.finalizedEvent, reload);
    window.addEventListener(store.stateEvent, takeOver);
    return () => {
      window.removeEventListener(store.finalizedEvent, reload);
      window.removeEventListener(store.stateEvent, takeOver);
    };
  }, [store, patchSession, instanceId]);

  return { params, setParams, setParamsState, paramsRef, session, sessionRef, patchSession, patchSlot, removeSlot, persist, finalizeIfDone };
}

export type SetSessionState<P, S extends { tasks: T[] }, T extends ResultSlot> = ReturnType<typeof useSetSession<P, S, T>>;
