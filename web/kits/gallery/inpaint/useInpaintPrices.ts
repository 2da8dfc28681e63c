// What redrawing a picture costs, once its size is known: the inpaint editor submits at the size
// plan of the picture's own size, so a menu item that opens the editor shows that price too, and
// "?" (never a guessed size's price) until the picture's size has been read.
import { useEffect, useMemo, useState } from 'react';
import { useStore } from '../../../shell/store';
import { priceSubmissions } from '../../../services/tasks/pricing';
import type { ShownPrice } from '../../generation/priceLabel';
import { inpaintPriceSubmission } from './inpaintPlan';

type Size = { width: number; height: number };

// Sizes read so far (null: the picture could not be read); a picture is read once per page life.
const sizes = new Map<string, Size | null>();
const reading = new Map<string, Promise<void>>();

function readSize(url: string): Promise<void> {
  const running = reading.get(url);
  if (running) return running;
  const done = new Promise<void>((resolve) => {
    const img = new Image();
    img.onload = () => {
      sizes.set(url, img.naturalWidth > 0 && img.naturalHeight > 0 ? { width: img.naturalWidth, height: img.naturalHeight } : null);
      resolve();
    };
    img.onerror = () => {
      sizes.set(url, null);
      resolve();
    };
    img.src = url;
  }).finally(() => reading.delete(url));
  reading.set(url, done);
  return done;
}

const UNKNOWN: ShownPrice = { total: 0 };

function priceOf(size: Size | null | undefined): ShownPrice {
  if (!size) return UNKNOWN;
  const sub = inpaintPriceSubmission(size.width, size.height);
  return sub ? priceSubmissions([sub]) : { total: 0, error: '该图片无法局部重绘' };
}

/** The redraw price of each picture address (blank addresses are left out). */
export function useInpaintPrices(urls: readonly string[]): Record<string, ShownPrice> {
  const [version, setVersion] = useState(0);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const wanted = urls.filter(Boolean);
  const key = wanted.join('\n');
  useEffect(() => {
    let alive = true;
    for (const url of wanted) if (!sizes.has(url)) void readSize(url).then(() => alive && setVersion((v) => v + 1));
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return useMemo(
    () => Object.fromEntries(wanted.map((url) => [url, priceOf(sizes.get(url))])),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [key, version, taskTypeConfigs, modelConfigs],
  );
}

/**
 * The redraw price of one picture, for a menu built when it opens: "?" when its size cannot be
 * read within `waitMs`.
 */
export async function inpaintPriceOf(url: string, waitMs = 1500): Promise<ShownPrice> {
  if (!url) return UNKNOWN;
  if (!sizes.has(url)) await Promise.race([readSize(url), new Promise<void>((resolve) => setTimeout(resolve, waitMs))]);
  return priceOf(sizes.get(url));
}

/** Forgets the sizes read (tests). */
export function __resetInpaintSizesForTests(): void {
  sizes.clear();
  reading.clear();
}
