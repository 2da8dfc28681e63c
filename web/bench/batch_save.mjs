// The file service's batch save of 20 PNGs of about 3 MB, on both roads in one run:
//  - desktop: the real host under Xvfb, the batch run inside its packaged page, so every listing,
//    existence probe and write goes through the page's bridge to the host;
//  - browser: headless Chromium, the same batch writing into the origin's private file system
//    through the directory handles of the test shop.
// The rounds alternate between the roads (a warm-up each, then `rounds` timed ones); the best of
// each road and the ratio desktop / browser are printed, then one batch per road split into the
// pieces of a save. Every round checks that all files landed whole: on disk each file is the
// image it was made from plus its text chunks, and the browser's files are byte for byte the
// desktop's (same names, sizes and SHA-256).
//   xvfb-run -a node web/bench/batch_save.mjs [images=20] [rounds=3]
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { SHOP_ROOT, sellerWithPoints, signInWithShop } from '../e2e/browser_shop.mjs';
import { CHROMIUM, CLOUD_BINARY, bundlePage, startStack } from '../e2e/harness.mjs';
import { HOST_BINARY } from '../e2e/host_harness.mjs';
import { pngTexts } from '../e2e/host_page.mjs';
import { openHostRoad } from '../e2e/host_road.mjs';

const COUNT = Number(process.argv[2] || 20);
const ROUNDS = Number(process.argv[3] || 3);
const SIDE = 1000; // 1000 × 1000 RGB: 3 MB of pixels, incompressible, so the file is as big
const FOLDER = ['功能图', '全能绘图']; // where the gallery folder "quanneng-huitu" lies in a shop
const SCRIPT_TIMEOUT_MS = 600000;

for (const [what, file] of [['desktop host', HOST_BINARY], ['cloud stand-in', CLOUD_BINARY], ['Chromium', CHROMIUM]]) {
  if (!existsSync(file)) {
    console.error(`batch save benchmark: ${what} missing (${file})`);
    process.exit(2);
  }
}

// ---------- the images ----------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A SIDE × SIDE 8-bit RGB PNG of random pixels (filter "none" on every row). */
function randomPng() {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(SIDE, 0);
  ihdr.writeUInt32BE(SIDE, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const row = 1 + SIDE * 3;
  const raw = randomBytes(row * SIDE);
  for (let y = 0; y < SIDE; y++) raw[y * row] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 1 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** The PNG without its text chunks: what a saved file must be once its metadata is taken out. */
function withoutTextChunks(buf) {
  const parts = [buf.subarray(0, 8)];
  for (let at = 8; at + 12 <= buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    if (!['tEXt', 'iTXt', 'zTXt'].includes(type)) parts.push(buf.subarray(at, at + 12 + len));
    at += 12 + len;
  }
  return Buffer.concat(parts);
}

const images = Array.from({ length: COUNT }, randomPng);
const server = createServer((req, res) => {
  const m = /^\/img-(\d+)\.png$/.exec(req.url ?? '');
  const img = m ? images[Number(m[1])] : undefined;
  res.setHeader('Access-Control-Allow-Origin', '*');
  if (!img) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': img.length }).end(img);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const imagesBase = `http://127.0.0.1:${server.address().port}`;

// ---------- the two roads ----------

const sha256 = (buf) => createHash('sha256').update(buf).digest('hex');
const best = (xs) => Math.min(...xs);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

/** The desktop road: the host's page with the bundle in it; files checked on disk. */
async function desktopRoad(code) {
  const road = await openHostRoad({ seller: 'bench', points: 0, taskDelayMs: 0 });
  const host = await road.startHost();
  await host.call('POST', `/session/${host.id}/timeouts`, { script: SCRIPT_TIMEOUT_MS });
  const shop = join(road.shopsDir, 'bench');
  await host.run(
    `for (let i = 0; i < 600 && !(window.__PRAVEN_HOST__ && document.readyState === 'complete'); i++) await new Promise((r) => setTimeout(r, 50));
     const s = document.createElement('script'); s.textContent = arguments[0]; document.head.appendChild(s);
     return typeof window.BatchSaveBench;`,
    [code],
  );
  return {
    name: 'desktop',
    loadImages: () => host.run('return await window.BatchSaveBench.load(arguments[0], arguments[1])', [imagesBase, COUNT]),
    batch: (subDir) => host.run('return await window.BatchSaveBench.run(arguments[0], arguments[1])', [shop, subDir]),
    profile: (subDir) => host.run('return await window.BatchSaveBench.profile(arguments[0], arguments[1])', [shop, subDir]),
    byteRoad: () => host.run('return window.__PRAVEN_HOST__.byteRoad || "ipc"'),
    /** Checks the folder on disk; answers its files as {name, size, sha256}. */
    landed(subDir, paths, metadata) {
      const folder = join(shop, ...FOLDER, subDir.split('/').slice(1).join('/'));
      const files = readdirSync(folder).sort();
      if (files.length !== COUNT) throw new Error(`desktop: ${files.length} of ${COUNT} files in ${folder}`);
      const out = paths.map((p, i) => {
        if (dirname(p) !== folder) throw new Error(`desktop: saved outside the folder: ${p}`);
        const bytes = readFileSync(p);
        if (!withoutTextChunks(bytes).equals(images[i])) throw new Error(`desktop: ${p} is not image ${i} (${bytes.length} bytes)`);
        const texts = pngTexts(bytes);
        if (texts.prompt !== metadata.prompt || texts.taskType !== metadata.taskType) throw new Error(`desktop: ${p} lacks its metadata`);
        return { name: p.split('/').pop(), size: bytes.length, sha256: sha256(bytes) };
      });
      rmSync(folder, { recursive: true, force: true });
      return out;
    },
    close: () => road.close(),
  };
}

/** The browser road: Chromium with the test shop; files read back from the private file system. */
async function browserRoad(code) {
  const stack = await startStack({ webRoot: '' });
  const page = await stack.newPage();
  const { login } = await sellerWithPoints(stack, 0);
  await signInWithShop(stack, page, login, await bundlePage('gallery_e2e_page.ts', 'GalleryE2E'));
  await page.addScriptTag({ content: code });
  const call = (fn, ...args) => page.evaluate(([f, a]) => window.BatchSaveBench[f](...a), [fn, args]);
  return {
    name: 'browser',
    loadImages: () => call('load', imagesBase, COUNT),
    batch: (subDir) => call('run', SHOP_ROOT, subDir),
    profile: (subDir) => call('profile', SHOP_ROOT, subDir),
    async landed(subDir) {
      const path = [SHOP_ROOT, ...FOLDER, subDir.split('/').slice(1).join('/')].join('/');
      const out = await call('landed', path);
      await call('removeFolder', path);
      return out;
    },
    close: () => stack.stop(),
  };
}

// ---------- one run ----------

const startLoad = load();
const code = await bundlePage('../bench/batchSavePage.ts', 'BatchSaveBench');
let desktop;
let browser;
try {
  desktop = await desktopRoad(code);
  browser = await browserRoad(code);
  const { metadata } = await desktop.loadImages().then(async (d) => {
    const b = await browser.loadImages();
    const want = images.map((i) => i.length).join();
    for (const got of [d, b]) if (got.sizes.join() !== want) throw new Error('a page did not get the images whole');
    return d;
  });
  const byteRoad = await desktop.byteRoad();

  const times = { desktop: [], browser: [] };
  const batchOf = async (side, subDir) => {
    const r = await side.batch(subDir);
    if (r.paths.length !== COUNT) throw new Error(`${side.name}: ${r.paths.length} of ${COUNT} images saved`);
    return r;
  };
  /** Both roads save one batch into `subDir`; the browser's files must equal the desktop's. */
  const round = async (subDir, saveOn = (side) => batchOf(side, subDir)) => {
    const d = await saveOn(desktop);
    const b = await saveOn(browser);
    const onDisk = desktop.landed(subDir, d.paths, metadata);
    const inBrowser = await browser.landed(subDir);
    const key = (fs) => fs.map((f) => `${f.name} ${f.size} ${f.sha256}`).join('\n');
    if (key(onDisk) !== key(inBrowser)) throw new Error(`the roads saved different files in ${subDir}:\n${key(onDisk)}\n--\n${key(inBrowser)}`);
    return { d, b };
  };
  for (let r = 0; r <= ROUNDS; r++) {
    const { d, b } = await round(`quanneng-huitu/run-${r}`);
    if (r === 0) continue; // warm-up
    times.desktop.push(d.ms);
    times.browser.push(b.ms);
  }
  const profiles = {};
  await round('quanneng-huitu/profile', async (side) => {
    const p = await side.profile('quanneng-huitu/profile');
    if (p.paths.length !== COUNT) throw new Error(`${side.name}: ${p.paths.length} of ${COUNT} images saved while profiled`);
    profiles[side.name] = p;
    return p;
  });

  const mb = images.reduce((a, i) => a + i.length, 0) / 1e6;
  const ms = (v) => `${v.toFixed(0)} ms`;
  const dBest = best(times.desktop);
  const bBest = best(times.browser);
  console.log(`batchSaveImages, ${COUNT} PNGs of ${(mb / COUNT).toFixed(2)} MB (${mb.toFixed(1)} MB), best of ${ROUNDS} after a warm-up; load average ${startLoad} -> ${load()}`);
  console.log(`  ${`desktop (host page, bytes by ${byteRoad})`.padEnd(44)}best ${ms(dBest)}  median ${ms(median(times.desktop))}  [${times.desktop.map(ms).join(', ')}]`);
  console.log(`  ${'browser (Chromium, private file system)'.padEnd(44)}best ${ms(bBest)}  median ${ms(median(times.browser))}  [${times.browser.map(ms).join(', ')}]`);
  console.log(`  ${'ratio desktop / browser'.padEnd(44)}${(dBest / bBest).toFixed(2)} (medians ${(median(times.desktop) / median(times.browser)).toFixed(2)})`);
  for (const [name, p] of Object.entries(profiles)) {
    const rest = p.total - p.spent.listing - p.spent.nameProbes - p.spent.write;
    console.log(
      `  ${name} split (one batch, ${ms(p.total)}): listing ${ms(p.spent.listing)} (${p.calls.listing}), name probes ${ms(p.spent.nameProbes)} (${p.calls.nameProbes}), ` +
        `write ${ms(p.spent.write)} (${p.calls.write}), rest ${ms(rest)}; metadata alone ${ms(p.metadata)}` +
        (p.probe ? `; one bare probe ${p.probe.toFixed(1)} ms` : ''),
    );
  }
} finally {
  await desktop?.close().catch(() => {});
  await browser?.close().catch(() => {});
  server.close();
}
