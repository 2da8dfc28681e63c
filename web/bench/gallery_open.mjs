// Gallery benchmark, in headless Chromium against the stand-in (browser mode), ratios measured
// in the same run:
//  - opening the gallery on a folder of 2,000 images (choosing its category until the grid
//    shows its tiles) against listing the same folder through the browser's own directory
//    interface, and against reading an identical folder on disk with the operating system;
//  - scrolling the 2,000-image grid frame by frame against idle frames of the same page, and
//    how many tiles are in the document while it scrolls.
// Usage: node web/bench/gallery_open.mjs [images=2000] [rounds=5]
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStack } from '../e2e/harness.mjs';

const COUNT = Number(process.argv[2] || 2000);
const ROUNDS = Number(process.argv[3] || 5);
const SHOP = 'shop-bench';
const FOLDER = ['功能图', '全能绘图'];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const stack = await startStack();
const disk = mkdtempSync(join(tmpdir(), 'praven-gallery-bench-'));
try {
  const user = await stack.registerUser();
  const login = await stack.login(user);
  const page = await stack.newPage({ viewport: { width: 1440, height: 1000 } });
  await page.goto(stack.baseUrl + '/__control/health');
  await page.evaluate(
    ({ token, userInfo, shop }) => {
      localStorage.clear();
      localStorage.setItem('qz_token', token);
      localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
      localStorage.setItem('qz_current_project', JSON.stringify({ id: 'bench', name: '基准店铺', rootPath: shop }));
    },
    { token: login.access_token, userInfo: login.user, shop: SHOP },
  );

  // The shop folder: COUNT small PNGs in one function folder, the handle stored as granted.
  const png = await page.evaluate(
    async ({ shop, folder, count }) => {
      const c = new OffscreenCanvas(256, 256);
      const ctx = c.getContext('2d');
      ctx.fillStyle = '#c0392b';
      ctx.fillRect(0, 0, 256, 256);
      ctx.fillStyle = '#fff';
      ctx.fillRect(64, 64, 128, 128);
      const bytes = new Uint8Array(await (await c.convertToBlob({ type: 'image/png' })).arrayBuffer());
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(shop, { create: true });
      let dir = root;
      for (const seg of folder) dir = await dir.getDirectoryHandle(seg, { create: true });
      await root.getDirectoryHandle('功能图').then((g) => g.getDirectoryHandle('主图海报', { create: true }));
      for (let i = 0; i < count; i++) {
        const w = await (await dir.getFileHandle(`img-${String(i).padStart(4, '0')}.png`, { create: true })).createWritable();
        await w.write(bytes);
        await w.close();
      }
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open('keyval-store');
        r.onupgradeneeded = () => r.result.createObjectStore('keyval');
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      for (const key of ['projectFs:dirHandle:default', 'projectFs:dirHandle:bench']) {
        await new Promise((res, rej) => {
          const tx = db.transaction('keyval', 'readwrite');
          tx.objectStore('keyval').put(root, key);
          tx.oncomplete = res;
          tx.onerror = () => rej(tx.error);
        });
      }
      return Array.from(bytes);
    },
    { shop: SHOP, folder: FOLDER, count: COUNT },
  );
  for (let i = 0; i < COUNT; i++) writeFileSync(join(disk, `img-${String(i).padStart(4, '0')}.png`), Uint8Array.from(png));

  await page.goto(stack.baseUrl + '/gallery');
  await page.getByTestId('gallery-feature-page').waitFor({ timeout: 30000 });

  const select = async (label) => {
    await page.getByTestId('gallery-panel').locator('.ant-select').first().click();
    await page.locator('.ant-select-dropdown:visible .ant-select-item-option').filter({ hasText: new RegExp(`^${label}$`) }).click();
  };

  // Times are taken in the page: from the click on the category to the frame in which the
  // grid shows its tiles (and, later, its visible thumbnails decoded).
  const armTimer = () =>
    page.evaluate(() => {
      const w = window;
      w.__bench = { t0: 0, tiles: 0, thumbs: 0 };
      const onClick = (e) => {
        if (!e.target.closest?.('.ant-select-item-option')) return;
        w.__bench.t0 = performance.now();
        document.removeEventListener('click', onClick, true);
      };
      document.addEventListener('click', onClick, true);
      const poll = () => {
        const b = w.__bench;
        const tiles = document.querySelectorAll('[data-testid="gallery-tile"]').length;
        const busy = document.querySelector('[data-testid="gallery-grid"] .ant-spin');
        if (b.t0 && !b.tiles && tiles > 0 && !busy) b.tiles = performance.now();
        if (b.tiles && !b.thumbs) {
          const imgs = [...document.querySelectorAll('[data-testid="gallery-tile"] img')];
          if (imgs.length && imgs.every((i) => i.complete && i.naturalWidth > 0)) b.thumbs = performance.now();
        }
        if (!b.thumbs) requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
    });

  const openTimes = [];
  const thumbTimes = [];
  for (let r = 0; r < ROUNDS + 1; r++) {
    await select('主图海报');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="gallery-tile"]').length === 0);
    await armTimer();
    await select('全能绘图');
    const b = await (await page.waitForFunction(() => window.__bench.thumbs && window.__bench, null, { timeout: 120000 })).jsonValue();
    if (r > 0) {
      openTimes.push(b.tiles - b.t0);
      thumbTimes.push(b.thumbs - b.t0);
    }
  }

  // The same folder through the browser's directory interface.
  const rawTimes = [];
  for (let r = 0; r < ROUNDS; r++) {
    const { n, ms } = await page.evaluate(
      async ({ shop, folder }) => {
        const t0 = performance.now();
        let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(shop);
        for (const seg of folder) dir = await dir.getDirectoryHandle(seg);
        let count = 0;
        for await (const _entry of dir.entries()) count++;
        return { n: count, ms: performance.now() - t0 };
      },
      { shop: SHOP, folder: FOLDER },
    );
    rawTimes.push(ms);
    if (n !== COUNT) throw new Error(`listing found ${n} of ${COUNT}`);
  }

  // The identical folder on disk: names and sizes, as the host's listing command reads them.
  const diskTimes = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = performance.now();
    const names = readdirSync(disk);
    for (const n of names) statSync(join(disk, n));
    diskTimes.push(performance.now() - t0);
  }

  // Scrolling: frame intervals while the grid scrolls a little every frame, against idle frames.
  const frames = await page.evaluate(async () => {
    const grid = document.querySelector('[data-testid="gallery-grid"]');
    const collect = (n, step) =>
      new Promise((resolve) => {
        const out = [];
        let last = performance.now();
        let maxTiles = 0;
        const tick = (t) => {
          out.push(t - last);
          last = t;
          if (step) grid.scrollTop += step;
          maxTiles = Math.max(maxTiles, document.querySelectorAll('[data-testid="gallery-tile"]').length);
          if (out.length < n) requestAnimationFrame(tick);
          else resolve({ intervals: out.slice(2), maxTiles, top: grid.scrollTop });
        };
        requestAnimationFrame(tick);
      });
    const idle = await collect(120, 0);
    const scrolling = await collect(240, 90);
    return { idle, scrolling, height: grid.scrollHeight };
  });

  const open = median(openTimes);
  const thumbs = median(thumbTimes);
  const raw = median(rawTimes);
  const native = median(diskTimes);
  const idleP95 = pct(frames.idle.intervals, 0.95);
  const scrollP95 = pct(frames.scrolling.intervals, 0.95);
  const idleMean = frames.idle.intervals.reduce((a, b) => a + b, 0) / frames.idle.intervals.length;
  const scrollMean = frames.scrolling.intervals.reduce((a, b) => a + b, 0) / frames.scrolling.intervals.length;

  console.log(`gallery benchmark: ${COUNT} images, ${ROUNDS} rounds (medians)`);
  console.log(`  open the gallery (tiles shown)         ${fmt(open)}`);
  console.log(`  open the gallery (visible thumbnails)  ${fmt(thumbs)}`);
  console.log(`  list the folder, directory interface   ${fmt(raw)}   ratio open/list ${(open / Math.max(raw, 0.1)).toFixed(2)}`);
  console.log(`  list the folder on disk (readdir+stat) ${fmt(native)}   ratio open/native ${(open / Math.max(native, 0.1)).toFixed(2)}`);
  console.log(`  scroll frames: mean ${fmt(scrollMean)}, p95 ${fmt(scrollP95)}; idle frames: mean ${fmt(idleMean)}, p95 ${fmt(idleP95)}`);
  console.log(`  ratio scroll/idle frame time: mean ${(scrollMean / idleMean).toFixed(2)}, p95 ${(scrollP95 / idleP95).toFixed(2)}`);
  console.log(`  tiles in the document while scrolling: at most ${frames.scrolling.maxTiles} of ${COUNT} (ratio ${(frames.scrolling.maxTiles / COUNT).toFixed(3)}); scrolled to ${frames.scrolling.top} of ${frames.height} px`);
  if (page.pageErrors.length) console.log('page errors:\n' + page.pageErrors.join('\n'));
} finally {
  rmSync(disk, { recursive: true, force: true });
  await stack.stop();
}
