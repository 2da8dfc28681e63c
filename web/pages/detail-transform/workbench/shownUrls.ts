// Where each page's current picture is shown from: a saved version without a usable web address
// is shown from its file (the local file server on the desktop, else the file read back).
import { useCallback, useEffect, useState } from 'react';
import { currentVersionOf, displayKey, getDisplayUrl } from '../../../kits/generation/sets';
import type { TransformSlot } from './slots';

export function useShownUrls(slots: TransformSlot[], root: string, folder: string) {
  const [display, setDisplay] = useState<Record<string, string>>({});
  useEffect(() => {
    let alive = true;
    (async () => {
      const next: Record<string, string> = {};
      for (const slot of slots) {
        const v = currentVersionOf(slot);
        if (!v) continue;
        const usable = v.url && !v.url.startsWith('blob:') ? v.url : '';
        next[displayKey(slot.positionId, slot.currentVersion)] = v.localPath && !usable ? await getDisplayUrl({ ...v, url: '' }, { root, folder }) : v.url;
      }
      if (alive) setDisplay(next);
    })();
    return () => {
      alive = false;
    };
  }, [slots, root, folder]);
  const urlOf = useCallback((slot: TransformSlot, index = slot.currentVersion) => display[displayKey(slot.positionId, index)] || slot.versions[index]?.url || '', [display]);
  /** Forgets the looked-up addresses, e.g. when a new run starts. */
  const clearShown = useCallback(() => setDisplay({}), []);
  return { urlOf, clearShown };
}
