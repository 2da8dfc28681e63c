// The replica and replace road against the stand-in (browser mode, the shop folder in the
// origin's private file system): a replica of three reference pages, analysed in two passes,
// with the second page's submit receipt lost and found again, the third page's text failing on
// purpose and the set saved to works; a fast replace of two templates, reloaded mid-run, that
// sends no analysis, saves each page once, draws each template behind the product and charges
// what the button showed.
// TRANSFORM_SHOTS=<dir> keeps a screenshot of each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { apiRequest, bundlePage, startStack } from './harness.mjs';
import { SHOP_ROOT, openApp, sellerWithPoints, shopFiles, signInWithShop } from './browser_shop.mjs';

const SHOTS = process.env.TRANSFORM_SHOTS || '';
const REPLICA_FOLDER = '功能图/详情页-复刻';
const REPLACE_FOLDER = '功能图/详情页-替换';
const FAST_OPENING = '你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。';
let stack;
let page;
let tmp;
let token;
let shop;
const bodies = [];

const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true });
};

/** The colour of a saved picture at (x, y) in its own pixels. */
async function pixelOf(path, x, y) {
  return page.evaluate(
    async ({ root, p, x, y }) => {
      const parts = p.split('/').filter(Boolean);
      const name = parts.pop();
      let h = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
      for (const seg of parts) h = await h.getDirectoryHandle(seg);
      const bitmap = await createImageBitmap(await (await h.getFileHandle(name)).getFile());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)];
    },
    { root: SHOP_ROOT, p: path, x, y },
  );
}

const toast = (text) => page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout: 60000 });
const statuses = () => page.getByTestId('set-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-status')));
const waitStatuses = (want) =>
  page.waitForFunction((w) => JSON.stringify([...document.querySelectorAll('[data-testid="set-card"]')].map((c) => c.getAttribute('data-status')).sort()) === JSON.stringify(w), [...want].sort(), { timeout: 90000 });
const price = async (testId) => Number(/（(\d+(?:\.\d+)?) 珀币）/.exec(await page.getByTestId(testId).innerText())?.[1]);
const balance = async () => (await apiRequest(stack.baseUrl, 'GET', '/admin/models/system/init', { token })).data.user.points_balance;
const taken = (kind) => bodies.filter((b) => b.kind === kind);

const open = (path) => openApp(stack, page, path, 'detail-transform');

async function upload(testId, files) {
  await page.getByTestId(`${testId}-input`).setInputFiles(files.map((f) => join(tmp, f)));
  await page.waitForFunction(({ id, n }) => document.querySelectorAll(`[data-testid="${id}-tile"] img`).length === n, { id: testId, n: files.length }, { timeout: 30000 });
}

before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  tmp = mkdtempSync(join(tmpdir(), 'praven-transform-'));
  const colour = (name, c, size) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${c}:s=${size}`, '-frames:v', '1', join(tmp, name)]);
  colour('product-a.png', '0xc03028', '600x800');
  colour('product-b.png', '0xa02820', '600x800');
  colour('ref-1.png', '0x808080', '750x1000');
  colour('ref-2.png', '0x909090', '750x1000');
  colour('ref-3.png', '0xa0a0a0', '750x1000');
  colour('template-green.png', '0x20a040', '790x1200');
  colour('template-blue.png', '0x2040c0', '790x1200');
  const helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  stack = await startStack({ taskDelayMs: 1500 });
  const { login } = await sellerWithPoints(stack, 100000);
  token = login.access_token;
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  shop = shopFiles(page);
  page.on('request', (r) => {
    if (r.method() !== 'POST') return;
    const url = r.url();
    const kind = url.includes('/prompts/image-analysis') ? 'analysis' : url.includes('/tasks/drawing') ? 'drawing' : '';
    if (!kind) return;
    try {
      bodies.push({ kind, body: r.postDataJSON() });
    } catch {
      /* not JSON */
    }
  });
  await signInWithShop(stack, page, login, helper);
});

after(async () => {
  if (stack) await stack.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

describe('replica and replace workbench against the stand-in', () => {
  it('replica: two analysis passes, three pages of which the third fails, the set saved to works', async () => {
    await open('/ecommerce/detail-replica');
    await upload('product-images', ['product-a.png', 'product-b.png']);
    await upload('reference-images', ['ref-1.png', 'ref-2.png', 'ref-3.png']);
    assert.equal(await page.getByTestId('generate').isDisabled(), true);
    await page.getByTestId('generate-hint').filter({ hasText: '请先执行复刻分析' }).waitFor();
    await page.waitForFunction(() => /（\d+(\.\d+)? 珀币）/.test(document.querySelector('[data-testid="analyse"]')?.textContent ?? ''));
    const analysisPrice = await price('analyse');
    const before = await balance();
    await page.getByTestId('analyse').click();
    await toast('复刻分析完成，已识别 3 张参考详情页');
    assert.equal(before - (await balance()), analysisPrice, 'the analysis charged what its button showed');

    const passes = taken('analysis').map((b) => b.body);
    assert.equal(passes.length, 2);
    assert.equal(passes[0].prompt, '分析以下 2 张商品图，提取商品核心事实。');
    assert.equal(passes[0].images.length, 2);
    assert.ok(passes[0].system_prompt.startsWith('你是一名电商商品分析师。'));
    assert.equal(passes[1].images.length, 3);
    assert.equal(passes[1].reference_detail_image_count, 3);
    assert.ok(passes[1].prompt.includes('STRUCTURED_DATA输出'));
    assert.ok(!passes[1].images.some((u) => passes[0].images.includes(u)), 'the second pass sends references only');

    // Page 2's own text loses its submit receipt, page 3's fails.
    const mark = async (label, marker) => {
      await page.getByTestId('page-select').click();
      await page.locator('.ant-select-item-option', { hasText: label }).click();
      const box = page.getByTestId('prompt-text');
      await box.click();
      await box.press('End');
      await box.pressSequentially(' ' + marker);
      await box.blur();
    };
    await mark('第2页', '[[fault:drop]]');
    await mark('第3页', '[[fault:fail]]');
    await shot('1-replica-analysed');

    bodies.length = 0;
    await page.getByTestId('generate').click();
    const lost = page.locator('[data-testid="set-card"][data-position="page-2"]');
    await lost.getByText('提交确认中').waitFor({ timeout: 30000 });
    await lost.getByText('正在与后端核对，请勿重试').waitFor();
    await toast('有 1 张的提交回执未收到，正在与后端核对，完成后会自动显示');
    await shot('2-replica-unconfirmed');
    await waitStatuses(['success', 'success', 'failed']);
    await lost.locator('img').waitFor({ timeout: 30000 });
    const drawn = taken('drawing').map((b) => b.body);
    // Chromium repeats a request whose connection closed without an answer: the lost page may be sent twice.
    assert.ok(drawn.length >= 3);
    for (const b of drawn) {
      assert.equal(b.taskType, 'detail_replica');
      assert.equal(b.prompt_mode, 'replica');
      assert.equal(b.output_language, 'zh-CN');
      assert.equal(b.reference_images.length, 2, 'a replica page sends the product pictures only');
    }
    let pngs = [];
    for (let i = 0; i < 60 && pngs.length < 2; i++) {
      pngs = (await shop.list(REPLICA_FOLDER)).filter((n) => n.endsWith('.png'));
      if (pngs.length < 2) await page.waitForTimeout(500);
    }
    assert.equal(pngs.length, 2);
    const manifestName = (await shop.list(REPLICA_FOLDER)).find((n) => n.startsWith('_set_repl-'));
    const manifest = await shop.readJson(`${REPLICA_FOLDER}/${manifestName}`);
    assert.equal(manifest.promptMode, 'replica');
    assert.equal(manifest.images.length, 3, 'the manifest holds every page from the start');
    await shot('3-replica-drawn');

    await page.getByTestId('save-works').click();
    await toast('已保存 2 张到作品库');
    const saved = await shop.readJson(`${REPLICA_FOLDER}/${manifestName}`);
    assert.deepEqual(saved.images.map((e) => e.positionId), ['page-1', 'page-2']);
    assert.ok(saved.images.every((e) => pngs.includes(e.fileName)));
    assert.equal(saved.analysisSummary.pageCount, 3);
  });

  it('fast replace: no analysis, each template behind its product, the charge the button showed', async () => {
    await open('/ecommerce/detail-replace');
    await upload('product-images', ['product-a.png']);
    await upload('reference-images', ['template-green.png', 'template-blue.png']);
    await page.waitForFunction(() => /（\d+(\.\d+)? 珀币）/.test(document.querySelector('[data-testid="generate"]')?.textContent ?? ''));
    const shown = await price('generate');
    const before = await balance();
    bodies.length = 0;
    // Held by the stand-in, so the page is reloaded (F5) while both pages are still being drawn.
    await stack.control('hold', { on: true });
    await page.getByTestId('generate').click();
    await waitStatuses(['running', 'running']);
    await page.reload();
    await page.getByTestId('detail-transform').waitFor({ timeout: 60000 });
    await stack.control('hold', { on: false });
    await waitStatuses(['success', 'success']);
    assert.equal(taken('analysis').length, 0, 'a fast replace sends no analysis');
    const drawn = taken('drawing').map((b) => b.body).sort((a, b) => a.replace_page_index - b.replace_page_index);
    assert.equal(drawn.length, 2);
    for (const b of drawn) {
      assert.equal(b.prompt_mode, 'fast_replace');
      assert.ok(!('output_language' in b));
      assert.equal(b.template_image_index, 2);
      assert.equal(b.reference_images.length, 2);
      assert.ok(b.prompt.startsWith(FAST_OPENING));
    }
    assert.notEqual(drawn[0].reference_images[1].url, drawn[1].reference_images[1].url, 'each page ends with its own template');
    assert.equal(before - (await balance()), shown, 'the run charged what the button showed');

    let files = [];
    for (let i = 0; i < 60 && files.filter((n) => n.endsWith('.png')).length < 2; i++) {
      files = await shop.list(REPLACE_FOLDER);
      await page.waitForTimeout(500);
    }
    const manifestName = files.find((n) => n.startsWith('_set_replace-'));
    let manifest = await shop.readJson(`${REPLACE_FOLDER}/${manifestName}`);
    for (let i = 0; i < 40 && !manifest.images.every((e) => e.fileName); i++) {
      await page.waitForTimeout(500);
      manifest = await shop.readJson(`${REPLACE_FOLDER}/${manifestName}`);
    }
    assert.equal(manifest.promptMode, 'fast_replace');
    assert.equal(files.filter((n) => n.endsWith('.png')).length, 2, 'each page saved once, also across the reload');
    for (const key of ['outputLanguage', 'fontStrategy', 'analysisSummary']) assert.ok(!(key in manifest), key);
    const [first, second] = manifest.images;
    // A corner of each page shows its own template: green behind page 1, blue behind page 2.
    const [g, b] = [await pixelOf(`${REPLACE_FOLDER}/${first.fileName}`, 4, 4), await pixelOf(`${REPLACE_FOLDER}/${second.fileName}`, 4, 4)];
    assert.ok(g[1] > g[0] + 60 && g[1] > g[2] + 60, `green template behind page 1: ${g}`);
    assert.ok(b[2] > b[0] + 60 && b[2] > b[1] + 60, `blue template behind page 2: ${b}`);
    await shot('4-fast-replace');
  });
});
