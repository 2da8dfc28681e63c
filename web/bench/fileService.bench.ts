// File service speed against the plain work it wraps, measured in the same run:
//  - batchSaveImages of 20 results of 2048 × 2048 against fetching and writing the same bytes;
//  - metadata insertion into a 20 MiB PNG against copying it.
// The desktop road's command arguments are serialised as the bridge sends them (JSON beside the
// binary content), and written to a temporary folder; the baseline writes the fetched bytes
// there directly.
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, bench, describe, vi } from 'vitest';
import { encodePng } from '../services/testing/pngFixture';

const dir = mkdtempSync(join(tmpdir(), 'praven-web-bench-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const hostState = vi.hoisted(() => ({ writes: 0, bridgeMs: 0, desktop: true }));
vi.mock('../services/hostKit', async () => {
  const fs = await import('node:fs');
  const path = await import('node:path');
  return {
    isDesktopShell: () => hostState.desktop,
    hostApiBase: () => undefined,
    convertFileSrc: (p: string) => p,
    invoke: async (command: string, args: Record<string, unknown> = {}, bytes?: Uint8Array) => {
      // What crosses the bridge: the arguments as JSON text, read back on the other side.
      const t0 = performance.now();
      const a = JSON.parse(JSON.stringify(args));
      hostState.bridgeMs += performance.now() - t0;
      const target = (root: string, category: string, name: string) => path.join(root, category, name);
      switch (command) {
        case 'file_exists':
          return fs.existsSync(target(a.root_path, a.category, a.file_name));
        case 'list_files': {
          const d = path.join(a.root_path, a.category);
          if (!fs.existsSync(d)) return [];
          return fs.readdirSync(d).map((name: string) => ({ name, size: 0, is_dir: false }));
        }
        case 'save_file': {
          const t = target(a.req.root_path, a.req.category, a.req.file_name);
          fs.mkdirSync(path.dirname(t), { recursive: true });
          fs.writeFileSync(t, bytes!);
          hostState.writes++;
          return t;
        }
        default:
          throw `Command ${command} not found`;
      }
    },
  };
});

const { batchSaveImages } = await import('../services/files/saveImage');
const { __resetProjectFolderStateForTests } = await import('../services/files/ProjectFolderService');
const { FakeDir } = await import('../services/testing/fakeDirHandle');
const { addImageMetadata } = await import('../services/files/pngMetadata');

// 20 distinct 2048 × 2048 results that compress like photos do (a few MB each).
function result(seed: number): Uint8Array {
  const w = 2048;
  const h = 2048;
  const pixels = new Uint8Array(w * h * 4);
  let s = seed * 7919 + 1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      s = (Math.imul(s, 1103515245) + 12345) >>> 0;
      const i = (y * w + x) * 4;
      pixels[i] = (x >> 3) ^ (s >>> 29);
      pixels[i + 1] = (y >> 3) ^ ((s >>> 26) & 7);
      pixels[i + 2] = ((x + y) >> 4) & 0xff;
      pixels[i + 3] = 255;
    }
  }
  return encodePng({ width: w, height: h, pixels }, { level: 1 });
}

const results = Array.from({ length: 20 }, (_, i) => result(i));
const urls = results.map((_, i) => `http://media.bench/r${i}.png`);
const byUrl = new Map(urls.map((u, i) => [u, results[i]]));
globalThis.fetch = (async (u: string) => new Response(byUrl.get(String(u)) as BlobPart)) as typeof fetch;
// The results are on the page's own origin, so the first road (the page's fetch) applies.
Object.defineProperty(window, 'location', { value: new URL('http://media.bench/app'), configurable: true });

let run = 0;
const metadata = { prompt: '白底图，一双运动鞋，侧面 45 度，柔和的影棚光', model: 'nano-banana-2', taskType: 'drawing' };

let saveRuns = 0;
afterAll(() => {
  const perRun = hostState.bridgeMs / Math.max(1, saveRuns);
  console.log(
    `[bench] results ${(results.reduce((n, r) => n + r.length, 0) / 20 / 1048576).toFixed(1)} MiB each; ` +
      `the bridge's JSON arguments (written and read back) take ${perRun.toFixed(0)} ms of each batchSaveImages run`,
  );
});

describe('batchSaveImages, 20 results of 2048 × 2048', () => {
  bench(
    'fetch and write the same bytes directly (baseline)',
    async () => {
      hostState.desktop = true;
      const out = join(dir, `direct-${run++}`);
      mkdirSync(out, { recursive: true });
      for (let i = 0; i < urls.length; i++) {
        const bytes = new Uint8Array(await (await fetch(urls[i])).arrayBuffer());
        writeFileSync(join(out, `r${i}.png`), bytes);
      }
    },
    { iterations: 2, warmupIterations: 0, time: 0 },
  );
  bench(
    'batchSaveImages (desktop road)',
    async () => {
      hostState.desktop = true;
      saveRuns++;
      await batchSaveImages({ rootPath: join(dir, `shop-${run++}`), inputs: urls, route: '/drawing', metadata });
    },
    { iterations: 2, warmupIterations: 0, time: 0 },
  );
});

// The browser road writes through a directory handle (here one in memory), which shows the
// service's own work without the bridge's JSON text.
describe('batchSaveImages, 20 results of 2048 × 2048, through a directory handle', () => {
  bench(
    'fetch and write the same bytes through the handle (baseline)',
    async () => {
      hostState.desktop = false;
      const root = new FakeDir('shop');
      for (let i = 0; i < urls.length; i++) {
        const bytes = new Uint8Array(await (await fetch(urls[i])).arrayBuffer());
        const fh = await root.getFileHandle(`r${i}.png`, { create: true });
        const w = await fh.createWritable();
        await w.write(bytes);
        await w.close();
      }
    },
    { iterations: 3, warmupIterations: 1, time: 0 },
  );
  bench(
    'batchSaveImages (browser road)',
    async () => {
      hostState.desktop = false;
      __resetProjectFolderStateForTests(new FakeDir('shop'));
      await batchSaveImages({ rootPath: 'shop', inputs: urls, route: '/drawing', metadata });
    },
    { iterations: 3, warmupIterations: 1, time: 0 },
  );
});

// The two roads side by side: the desktop road (arguments as JSON, content as the binary body
// beside them, written to disk) against the browser road (a directory handle in memory).
describe('batchSaveImages, 20 results of 2048 × 2048, desktop road against browser road', () => {
  bench(
    'batchSaveImages (browser road, baseline)',
    async () => {
      hostState.desktop = false;
      __resetProjectFolderStateForTests(new FakeDir('shop'));
      await batchSaveImages({ rootPath: 'shop', inputs: urls, route: '/drawing', metadata });
    },
    { iterations: 3, warmupIterations: 1, time: 0 },
  );
  bench(
    'batchSaveImages (desktop road)',
    async () => {
      hostState.desktop = true;
      __resetProjectFolderStateForTests(null);
      await batchSaveImages({ rootPath: join(dir, `roads-${run++}`), inputs: urls, route: '/drawing', metadata });
    },
    { iterations: 3, warmupIterations: 1, time: 0 },
  );
});

// A 20 MiB PNG: stored (uncompressed) image data keeps the size.
const big = encodePng({ width: 2560, height: 2048, pixels: new Uint8Array(2560 * 2048 * 4).fill(90) }, { level: 0 });
const fifteenKeys = {
  prompt: 'p'.repeat(400),
  negative_prompt: 'n'.repeat(100),
  model: 'nano-banana-2',
  size: '2560x2048',
  steps: 30,
  seed: 12345,
  cfg_scale: 7,
  sampler: 'euler',
  created_at: '2026-01-01T00:00:00Z',
  ref_images: ['https://a/1.png', 'https://a/2.png'],
  aspect_ratio: '5:4',
  resolution: '2K',
  taskType: 'drawing',
};

describe('metadata insertion into a 20 MiB PNG', () => {
  bench('copy the bytes (baseline)', () => {
    big.slice();
  }, { iterations: 20, time: 0 });
  bench('addImageMetadata with 15 keys', () => {
    addImageMetadata(big, fifteenKeys);
  }, { iterations: 20, time: 0 });
});
