// What a 500-image folder batch of the browser road adds to the stored try-on page state, against
// the bytes of its images: the rows keep blob thumbnails in memory only, so the stored state grows
// by the rows' text, not by the pictures. The figures are printed; the bench times one write.
import { afterAll, bench, describe } from 'vitest';
import { installObjectUrls } from '../services/testing/objectUrl';
import { useStore, TRYON_DEFAULTS, TRYON_STATE_KEY } from '../shell/store';
import { folderFromFiles } from '../pages/model-tryon/folderScan';
import { runRows } from '../pages/model-tryon/folderBatch';
import { syntheticModel } from '../pages/model-tryon/state';

installObjectUrls();
const IMAGES = 500;
const IMAGE_BYTES = 200 * 1024;
const payload = new Uint8Array(IMAGE_BYTES);
const files = Array.from({ length: IMAGES }, (_, i) => {
  const f = new File([payload], `款式${String(i + 1).padStart(3, '0')}.png`, { type: 'image/png' });
  Object.defineProperty(f, 'webkitRelativePath', { value: `新品/${f.name}` });
  return f;
});
const scan = folderFromFiles(files);
const state = { ...TRYON_DEFAULTS, pairingMode: 'multi_product', modelSource: 'none' };
const rows = runRows(state as never, scan, {}, syntheticModel());
const stored = () => (localStorage.getItem(TRYON_STATE_KEY) ?? '').length * 2; // UTF-16 in storage

let added = 0;
describe('try-on folder batch state', () => {
  bench('store 500 batch rows', () => {
    localStorage.clear();
    useStore.getState().setTryonState({ ...state, tasks: [] });
    const before = stored();
    useStore.getState().setTryonState({ tasks: rows });
    added = stored() - before;
  });
});

afterAll(() => {
  const images = IMAGES * IMAGE_BYTES;
  console.log(`[tryon bench] ${IMAGES} rows add ${(added / 1024).toFixed(1)} KiB to ${TRYON_STATE_KEY}; the images hold ${(images / 1048576).toFixed(1)} MiB; ratio ${(added / images).toExponential(2)}`);
});
