// Display addresses of a set page's saved versions: each version is looked up once (local file
// server, file read back from the set's folder, or its own address) and kept by slot, index and path.
import { useCallback, useEffect, useState } from 'react';
import { getDisplayUrl } from './displayUrl';
import type { ResultSlot } from './types';

const keyOf = (slot: ResultSlot, i: number) => {
  const v = slot.versions[i];
  return `${slot.positionId}-${i}-${v?.localPath ?? v?.url}`;
};

export function useSlotDisplayUrls(tasks: ResultSlot[], root: string, folder: string) {
  const [urls, setUrls] = useState<Record<string, string>>({});
  useEffect(() => {
    for (const slot of tasks) {
      slot.versions.forEach((v, i) => {
        const key = keyOf(slot, i);
        if (key in urls) return;
        setUrls((u) => ({ ...u, [key]: '' }));
        void getDisplayUrl(v, { root, folder }).then((url) => setUrls((u) => ({ ...u, [key]: url || v.url })));
      });
    }
  }, [tasks, root, folder, urls]);

  const urlOf = (slot: ResultSlot, i: number) => {
    const v = slot.versions[i];
    if (!v) return '';
    // a fresh result shows from its own bytes; a restored one from its saved file
    if (v.url.startsWith('blob:') || v.url.startsWith('data:')) return v.url;
    return urls[keyOf(slot, i)] || v.url;
  };
  /** Forgets every looked-up address, e.g. after a set was loaded or a file replaced. */
  const resetUrls = useCallback(() => setUrls({}), []);
  return { urlOf, resetUrls };
}
