// The engine's edit, post-processing and mask pictures, kept for the tab's session so that a
// reload shows them again. Only addresses that still mean something after a reload are kept
// (staged "asset:" files and http addresses); data and blob addresses are not.

import { useCallback, useState } from 'react';

export const EDIT_IMAGE_KEY = 'drawingEngine:editImageUrl';
export const POST_IMAGE_KEY = 'drawingEngine:postProcessImage';
export const MASK_IMAGE_KEY = 'drawingEngine:maskImage';
export const SESSION_IMAGE_KEYS = [EDIT_IMAGE_KEY, POST_IMAGE_KEY, MASK_IMAGE_KEY];

const keepable = (v: unknown): v is string => typeof v === 'string' && (v.startsWith('asset:') || v.startsWith('http'));

export function readSessionImage(key: string, storage: Storage = sessionStorage): string {
  try {
    const raw = storage.getItem(key);
    const v = raw ? JSON.parse(raw) : '';
    return keepable(v) ? v : '';
  } catch {
    return '';
  }
}

export function writeSessionImage(key: string, value: string, storage: Storage = sessionStorage): void {
  try {
    if (keepable(value)) storage.setItem(key, JSON.stringify(value));
    else storage.removeItem(key);
  } catch {
    /* storage full: the picture is simply not remembered */
  }
}

/** A picture state backed by its session key. */
export function useSessionImage(key: string): [string, (value: string) => void] {
  const [value, setValue] = useState(() => readSessionImage(key));
  const set = useCallback(
    (next: string) => {
      setValue(next);
      writeSessionImage(key, next);
    },
    [key],
  );
  return [value, set];
}
