// Points and results, end to end in Chromium against the stand-in: the balance falls by exactly
// the estimate a page showed before the click, every result lands once in the shop and shows,
// a lost submit answer creates no second task, a refusal shows the service's words, and a
// reload in the middle of a run loses nothing. Pages that submit tasks add their runs here.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, startStack } from './harness.mjs';

const SHOP = 'shop-points';
const MAIN_DIR = '功能图/超能主图';
const SOURCE_NAME = 'source_2048x1152.png';
const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'points-shots');

let stack;
let user;
let page;
let work;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(what, fn, timeoutMs = 60000, stepMs = 300) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) {
      await shot('timeout-' + what.replace(/[^a-z0-9]+/gi, '-').slice(0, 40));
      throw new Error('timed out waiting for ' + what);
    }
    await sleep(stepMs);
  }
}

async function shot(name) {
  mkdirSync(SHOTS, { recursive: true });
  await page?.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true }).catch(() => {});
}

/** A PNG made with ffmpeg: a coloured disc on white, of the given size. */
function photo(name, width, height) {
  const file = join(work, name);
  const r = spawnSync('ffmpeg', [
    '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=white:s=${width}x${height}`,
    '-vf', `geq=r='if(lt(hypot(X-W/2,Y-H/2),H/3),200,255)':g='if(lt(hypot(X-W/2,Y-H/2),H/3),80,255)':b='if(lt(hypot(X-W/2,Y-H/2),H/3),60,255)'`,
    '-frames:v', '1', file,
  ]);
  if (r.status !== 0) throw new Error('ffmpeg could not make the photo: ' + r.stderr);
  return file;
}

// ---- the service's side ----

async function token() {
  return (await stack.login(user)).access_token;
}

async function balance() {
  const p = (await stack.login(user)).points;
  return typeof p === 'number' ? p : Number(p.balance);
}

async function serviceTasks() {
  const r = await stack.api('GET', '/tasks/list?page=1&page_size=200', { token: await token() });
  return r.data.tasks;
}

// ---- the shop folder (the origin's private file system, granted as the shop) ----

async function shopFiles(folder) {
  return page.evaluate(
    async ({ shop, folder }) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(shop, { create: true });
      for (const seg of folder.split('/')) {
        try {
          dir = await dir.getDirectoryHandle(seg);
        } catch {
          return [];
        }
      }
      const out = [];
      for await (const [name, h] of dir.entries()) {
        if (h.kind !== 'file') continue;
        let file;
        try {
          file = await h.getFile();
        } catch {
          continue; // a file being written right now
        }
        if (name.endsWith('.crswap')) continue;
        let decoded = false;
        try {
          const bmp = await createImageBitmap(file);
          decoded = bmp.width > 0;
        } catch {
          decoded = false;
        }
        out.push({ name, decoded, size: file.size });
      }
      return out.sort((a, b) => a.name.localeCompare(b.name));
    },
    { shop: SHOP, folder },
  );
}

async function putShopFile(folder, name, bytes) {
  await page.evaluate(
    async ({ shop, folder, name, data }) => {
      let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(shop, { create: true });
      for (const seg of folder.split('/')) dir = await dir.getDirectoryHandle(seg, { create: true });
      const w = await (await dir.getFileHandle(name, { create: true })).createWritable();
      await w.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await w.close();
    },
    { shop: SHOP, folder, name, data: bytes.toString('base64') },
  );
}

/** Signs in, grants the private folder as the shop and opens the main image page. */
async function openMainImage() {
  await stack.openSignedIn(page, user, '/projects');
  await page.evaluate(async (shop) => {
    const h = await (await navigator.storage.getDirectory()).getDirectoryHandle(shop, { create: true });
    await new Promise((resolve, reject) => {
      const open = indexedDB.open('keyval-store');
      open.onupgradeneeded = () => open.result.createObjectStore('keyval');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('keyval', 'readwrite');
        tx.objectStore('keyval').put(h, 'projectFs:dirHandle:default');
        tx.oncomplete = () => (open.result.close(), resolve());
        tx.onerror = () => reject(tx.error);
      };
    });
    localStorage.setItem('qz_current_project', JSON.stringify({ id: 'points-e2e', name: '积分测试店', rootPath: shop }));
  }, SHOP);
  await page.goto(stack.baseUrl + '/ecommerce/main-image');
  await page.getByTestId('main-image-page').waitFor({ timeout: 30000 });
}

// ---- the main image page ----

const output = () => page.getByTestId('output-column');
const generateButton = () => page.getByTestId('generate-button');

/** Product photo, two strategies, two ratios (1:1 and 3:4). */
async function prepareRun() {
  await page.getByTestId('product-file-input').setInputFiles(photo('product.png', 640, 640));
  await page.getByText('商品图已载入').first().waitFor({ timeout: 20000 });
  for (const key of ['selling_point', 'emotion']) await page.getByTestId('strategy-' + key).click();
  await page.getByText('策略方向（已选 2/18').waitFor();
  await output().getByRole('switch').click();
  await page.getByTestId('multi-size-choices').getByText('3:4', { exact: true }).click();
  await output().getByText('（共 2 × 2 = 4 张）').waitFor();
}

// The size selector's second box holds the resolution word.
const resolutionBox = () => output().locator('.ant-select').filter({ has: page.locator('.ant-select-selection-item', { hasText: /^[124]K$/ }) });

async function chooseResolution(word) {
  await resolutionBox().click();
  await page.locator('.ant-select-dropdown:visible .ant-select-item-option').filter({ hasText: new RegExp('^' + word + '$') }).click();
  await resolutionBox().locator('.ant-select-selection-item', { hasText: word }).waitFor();
}

/** The price the button shows, once it is known. */
async function shownEstimate(button) {
  const text = await waitUntil('a price on the button', async () => {
    const t = await button.innerText();
    return /（[\d,]+ 珀币）/.test(t) ? t : null;
  });
  return Number(/（([\d,]+) 珀币）/.exec(text)[1].replace(/,/g, ''));
}

const shownResults = () => output().locator('[data-testid="result-thumb"] img').count();

/** Waits until `n` more images landed in the page's folder and show, then checks nothing more came. */
async function expectLandedOnce(before, n, what) {
  await waitUntil(what + ': ' + n + ' files', async () => (await shopFiles(MAIN_DIR)).length >= before.length + n, 90000);
  await waitUntil(what + ': shown', async () => (await shownResults()) >= n, 30000);
  // Two more poller cycles: a second save would show up now.
  await sleep(11000);
  const after = await shopFiles(MAIN_DIR);
  const fresh = after.filter((f) => !before.some((b) => b.name === f.name));
  assert.equal(fresh.length, n, what + ': saved exactly once each: ' + fresh.map((f) => f.name).join(', '));
  assert.ok(fresh.every((f) => f.decoded), what + ': every saved file is an image');
  assert.equal(await shownResults(), n, what + ': shown once each');
  return fresh;
}

/** One run of the page: the estimate shown, the click, and what the service and the shop got. */
async function runAndCheck(what, { beforeClick } = {}) {
  const estimate = await shownEstimate(generateButton());
  assert.ok(estimate > 0, 'a price is shown before the click');
  const files = await shopFiles(MAIN_DIR);
  const tasks = await serviceTasks();
  const points = await balance();
  if (beforeClick) await beforeClick();
  await generateButton().click();
  await expectLandedOnce(files, 4, what);
  const newTasks = (await serviceTasks()).filter((t) => !tasks.some((o) => o.id === t.id));
  assert.equal(newTasks.length, 4, what + ': exactly the intended tasks: ' + newTasks.map((t) => t.id).join(','));
  assert.equal(points - (await balance()), estimate, what + ': charged what the button showed');
  return { estimate, newTasks };
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'points-e2e-'));
  stack = await startStack({ taskDelayMs: 300 });
  user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 100000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  await openMainImage();
  await prepareRun();
});

after(async () => {
  if (stack) await stack.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('points and results', () => {
  it('main image at 1K, 2K and 4K: the balance falls by the estimate shown, each image lands once and shows', async () => {
    const prices = {};
    for (const word of ['1K', '2K', '4K']) {
      await chooseResolution(word);
      prices[word] = (await runAndCheck('main image ' + word)).estimate;
    }
    await shot('main-image-4k');
    assert.ok(prices['1K'] < prices['2K'] && prices['2K'] < prices['4K'], 'the tiers cost more: ' + JSON.stringify(prices));
    await chooseResolution('1K');
  });

  it('analysis: the balance falls by the estimate on the button', async () => {
    const button = page.getByRole('button', { name: /一键分析/ });
    const estimate = await shownEstimate(button);
    const points = await balance();
    await button.click();
    await page.getByText(/商品分析完成/).first().waitFor({ timeout: 60000 });
    assert.equal(points - (await balance()), estimate);
  });

  for (const drops of [1, 6]) {
    it(`a submit answer lost ${drops === 1 ? 'once' : 'six times'}: four tasks, charged once each, saved once and shown`, async () => {
      await runAndCheck('lost answers ×' + drops, { beforeClick: () => stack.fault('drop-after-create', { count: drops }) });
      await stack.clearFaults();
    });
  }

  it('a refused batch shows the service\'s own reason', async () => {
    const tasks = await serviceTasks();
    const points = await balance();
    await stack.control('points', { username: user.username, balance: 10 });
    await generateButton().click();
    const notice = page.locator('.ant-message').getByText(/积分不足：本次需要 \d+ 珀币，当前可用 10 珀币/);
    await notice.first().waitFor({ timeout: 20000 });
    await shot('refused-batch');
    assert.match(await notice.first().innerText(), /（4 个任务均未提交）/);
    assert.equal((await serviceTasks()).length, tasks.length, 'nothing was created');
    assert.equal(await balance(), 10, 'nothing was charged');
    await stack.control('points', { username: user.username, balance: points });
  });

  it('F5 two seconds into a run: the four images land once each and show, charged as estimated', async () => {
    const estimate = await shownEstimate(generateButton());
    const files = await shopFiles(MAIN_DIR);
    const tasks = await serviceTasks();
    const points = await balance();
    await stack.control('hold', { on: true });
    await generateButton().click();
    await sleep(2000);
    await page.reload();
    await page.getByTestId('main-image-page').waitFor({ timeout: 30000 });
    await stack.control('hold', { on: false });
    await expectLandedOnce(files, 4, 'after the reload');
    await shot('after-reload');
    const newTasks = (await serviceTasks()).filter((t) => !tasks.some((o) => o.id === t.id));
    assert.equal(newTasks.length, 4);
    assert.equal(points - (await balance()), estimate);
  });

  it('inpaint and white background on a 2048x1152 image charge what they showed', async () => {
    await putShopFile(MAIN_DIR, SOURCE_NAME, readFileSync(photo('wide.png', 2048, 1152)));
    await page.reload();
    const tile = page.locator(`[data-testid="gallery-tile"][data-name="${SOURCE_NAME}"]`);
    await tile.waitFor({ timeout: 30000 });

    // The tile's menu. The panel closes its menu when the grid scrolls and re-renders when a file
    // lands, so: bring the tile into view, let the scroll settle, right-click at its centre and look
    // for the item; if the menu is gone or lacks it, close it and try again. A time-out says what
    // the screen showed instead.
    const menuItem = async (label) => {
      const item = page.locator('.ant-dropdown:visible').getByText(label);
      let seen = '';
      await waitUntil('the menu item ' + label, async () => {
        await page.locator('.ant-modal-wrap:visible').first().waitFor({ state: 'detached', timeout: 5000 }).catch(() => {});
        await tile.scrollIntoViewIfNeeded();
        await sleep(300);
        const box = await tile.boundingBox();
        if (!box) return false;
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'right' });
        const shown = await item.first().waitFor({ timeout: 1500 }).then(() => true, () => false);
        if (!shown) {
          const menus = await page.locator('.ant-dropdown:visible').allInnerTexts().catch(() => []);
          const modals = await page.locator('.ant-modal-wrap:visible .ant-modal-title').allInnerTexts().catch(() => []);
          seen = `menus: [${menus.join(' | ').replace(/\s+/g, ' ').slice(0, 300)}], modals: [${modals.join(', ')}]`;
          await page.keyboard.press('Escape');
        }
        return shown;
      }, 45000, 500).catch((e) => {
        throw new Error(`${e.message} (last seen: ${seen})`);
      });
      await item.first().click();
    };

    // inpaint: the editor's button prices the opened image's submit size
    await menuItem(/局部重绘（/);
    const editor = page.getByTestId('inpaint-editor');
    await editor.waitFor();
    await editor.getByTestId('inpaint-image').waitFor();
    const mask = editor.getByTestId('inpaint-mask');
    const box = await mask.boundingBox();
    await page.mouse.move(box.x + box.width * 0.4, box.y + box.height * 0.4);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height * 0.6, { steps: 5 });
    await page.mouse.up();
    await editor.getByPlaceholder('输入局部重绘的提示词...').fill('把圆形换成一朵红色的花');
    const redraw = editor.getByRole('button', { name: /重绘（/ });
    const inpaintEstimate = await shownEstimate(redraw);
    let points = await balance();
    await redraw.click();
    await page.getByText('局部重绘完成', { exact: true }).first().waitFor({ timeout: 60000 });
    await shot('inpaint-done');
    assert.equal(points - (await balance()), inpaintEstimate, 'inpaint charged what its button showed');
    await sleep(6000);
    const inpainted = (await shopFiles(MAIN_DIR)).filter((f) => f.name.startsWith('source_2048x1152_inpaint_'));
    assert.equal(inpainted.length, 1, 'the blended result saved once beside its source');
    await page.locator('.ant-modal-wrap:visible .ant-modal-close').first().click();
    await editor.waitFor({ state: 'detached', timeout: 10000 });

    // white background: the dialog prices one image
    await menuItem(/生成白底图（/);
    const start = page.getByRole('button', { name: /^生成白底图 \d+\/张/ });
    await start.waitFor({ timeout: 20000 });
    const unit = Number(/生成白底图 (\d+)\/张/.exec(await start.innerText())[1]);
    points = await balance();
    await start.click();
    await page.locator('.ant-modal-wrap:visible').getByText('已保存', { exact: true }).waitFor({ timeout: 60000 });
    await page.getByRole('button', { name: /关闭（自动保存剩余）/ }).click();
    await waitUntil('the white background result', async () => (await shopFiles('素材库/白底图')).length >= 1, 60000);
    await sleep(6000);
    const saved = await shopFiles('素材库/白底图');
    assert.equal(saved.length, 1, 'saved once: ' + saved.map((f) => f.name).join(', '));
    assert.ok(saved[0].decoded);
    await shot('white-background-done');
    assert.equal(points - (await balance()), unit, 'white background charged what its dialog showed');
  });
});
