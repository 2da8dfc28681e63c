// The painted inpaint mask. While the page lives it is the canvas's PNG data URL; for the tab's
// session it is staged as a file of the shop, whose address the session key keeps, so a reload
// finds the mask again like the engine's other pictures.
import { useCallback, useRef, useState } from 'react';
import { base64ToBytes } from '../../services/files/downloadFile';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { MASK_IMAGE_KEY, readSessionImage, writeSessionImage } from './sessionImages';

const STAGING_PAGE_KEY = 'drawing-engine';

function pngBlobOf(dataUrl: string): Blob | null {
  const comma = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || comma < 0) return null;
  try {
    return new Blob([base64ToBytes(dataUrl.slice(comma + 1)) as BlobPart], { type: 'image/png' });
  } catch {
    return null;
  }
}

/** The mask state: a restored mask comes back as its staged address. */
export function useStagedMask(rootPath: string): [string, (value: string) => void] {
  const [mask, setMaskState] = useState(() => readSessionImage(MASK_IMAGE_KEY));
  // Strokes end faster than files are written: only the newest mask may reach the session.
  const latest = useRef(0);
  const setMask = useCallback(
    (next: string) => {
      setMaskState(next);
      const n = ++latest.current;
      const blob = next.startsWith('data:') ? pngBlobOf(next) : null;
      if (!blob) return writeSessionImage(MASK_IMAGE_KEY, next);
      void normalizeToPersistableUrl(next, blob, rootPath, STAGING_PAGE_KEY).then((stored) => {
        // a mask that could not be staged is not remembered rather than an older one kept
        if (n === latest.current) writeSessionImage(MASK_IMAGE_KEY, stored);
      });
    },
    [rootPath],
  );
  return [mask, setMask];
}
