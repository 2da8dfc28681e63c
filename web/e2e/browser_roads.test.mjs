// Pictures of a shop kept in the browser's own storage stay shown (browser mode against the
// stand-in): the fusion page's uploaded inputs and result cards, live and when the page is opened
// again from its stored lists, the cards also loaded back from the shop's set through "加载历史",
// and the post-processing panel's picture after a save.
// ROADS_SHOTS=<dir> keeps a screenshot of each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundlePage, startStack, waitUntil } from './harness.mjs';
import { openApp, sellerWithPoints, shopFiles, signInWithShop } from './browser_shop.mjs';

const SHOTS = process.env.ROADS_SHOTS || '';
let stack;
let page;
let tmp;
let shop;

const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true });
};
const toast = (text, timeout = 120000) => page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout });

function png(name, colour, size) {
  const file = join(tmp, name);
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=${size}`, '-frames:v', '1', file]);
  return file;
}

/** Each picture under `selector`: its address kind and the width it decoded at (0: not shown). */
const pictures = (selector) =>
  page.locator(selector).evaluateAll((imgs) => imgs.map((i) => ({ scheme: i.currentSrc.split(':')[0], width: i.complete ? i.naturalWidth : 0 })));

/** Waits until every card shows its saved picture (an object address of the file, decoded at `width`). */
async function cardsShow(count, width, what) {
  let seen = [];
  try {
    await waitUntil(what, async () => {
      seen = await pictures('[data-testid="fusion-slot"] img');
      return seen.length === count && seen.every((p) => p.scheme === 'blob' && p.width === width);
    }, 90000);
  } catch (e) {
    await shot('failed-' + what.replace(/\s+/g, '-'));
    throw new Error(`${e.message}; the cards show ${JSON.stringify(seen)}`);
  }
}

/** Waits until each input grid shows its one uploaded picture, decoded at the given width. */
async function inputsShow(widths) {
  let seen = {};
  try {
    await waitUntil('the uploaded pictures shown', async () => {
      for (const grid of Object.keys(widths)) seen[grid] = await pictures(`[data-testid="${grid}"] [data-testid="image-grid-tile"] img`);
      return Object.entries(widths).every(([grid, w]) => seen[grid].length === 1 && seen[grid][0].width === w);
    }, 60000);
  } catch (e) {
    await shot('failed-inputs');
    throw new Error(`${e.message}; the grids show ${JSON.stringify(seen)}`);
  }
}

before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  tmp = mkdtempSync(join(tmpdir(), 'praven-roads-'));
  const helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  stack = await startStack({ taskDelayMs: 200 });
  const { login } = await sellerWithPoints(stack, 100000);
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  // The whole app loads on every opening; a busy machine takes a while.
  page.setDefaultNavigationTimeout(120000);
  shop = shopFiles(page);
  await signInWithShop(stack, page, login, helper);
});

after(async () => {
  if (stack) await stack.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

describe('pictures of a shop in the browser storage', () => {
  it('fusion cards show their saved pictures live, opened again, and loaded from history', async () => {
    await openApp(stack, page, '/ecommerce/change-bg', 'fusion-page', { failShot: join(SHOTS || tmp, 'fusion-start.png') });
    await page.getByTestId('fusion-products').locator('input[type="file"]').setInputFiles(png('product.png', '0xd05a28', '300x300'));
    await page.getByTestId('fusion-products').getByTestId('image-grid-tile').waitFor({ timeout: 120000 });
    await page.getByTestId('fusion-backgrounds').locator('input[type="file"]').setInputFiles(png('background.png', '0x3a7bd5', '400x300'));
    await page.getByTestId('fusion-backgrounds').getByTestId('image-grid-tile').waitFor({ timeout: 120000 });
    await inputsShow({ 'fusion-products': 300, 'fusion-backgrounds': 400 });
    await page.getByRole('button', { name: /商品融合分析/ }).click();
    await toast('商品融合分析完成');
    await page.getByRole('button', { name: /生成智能融图（\d+ 珀币）/ }).click();
    await waitUntil('the saved fusion picture', async () => (await shop.list('功能图/智能融图')).some((n) => n.endsWith('.png')), 90000, 500);
    await waitUntil('the card done', async () => (await page.locator('[data-testid="fusion-slot"][data-status="success"]').count()) === 1, 60000);
    const width = await page.evaluate(async () => {
      const { getDirectory } = navigator.storage;
      let h = await getDirectory.call(navigator.storage);
      for (const seg of ['shop-e2e', '功能图', '智能融图']) h = await h.getDirectoryHandle(seg);
      for await (const [name, f] of h.entries()) if (name.endsWith('.png')) return (await createImageBitmap(await f.getFile())).width;
      return 0;
    });
    assert.ok(width > 0, 'the saved picture decodes');
    await cardsShow(1, width, 'the live card');
    await shot('1-fusion-live');

    // Left for another page and opened again with a new load of the app, the page shows the
    // lists it stored, which keep only the saved and staged files' paths.
    await openApp(stack, page, '/home', 'balance-tag');
    await openApp(stack, page, '/ecommerce/change-bg', 'fusion-page');
    await cardsShow(1, width, 'the stored card');
    await inputsShow({ 'fusion-products': 300, 'fusion-backgrounds': 400 });
    await shot('2-fusion-stored');

    // A set loaded from the shop names only its files.
    await page.getByRole('button', { name: /加载历史/ }).click();
    const dialog = page.locator('.ant-modal', { hasText: '加载历史套图' });
    await dialog.waitFor({ timeout: 60000 });
    await dialog.getByRole('button').filter({ hasText: /加\s*载/ }).first().click();
    await toast('已加载 1 张历史图');
    await cardsShow(1, width, 'the card loaded from history');
    await shot('3-fusion-history');
  });

  it('the post-processing panel keeps showing the picture it saved into the works library', async () => {
    await openApp(stack, page, '/all-power-drawing', 'drawing-post-process', { failShot: join(SHOTS || tmp, 'panel-start.png') });
    await page.locator('#dpp-local-file').setInputFiles(png('poster.png', '0x2e8b57', '360x240'));
    const preview = page.getByAltText('调整预览');
    await waitUntil('the loaded picture', async () => (await pictures('img[alt="调整预览"]'))[0]?.width === 360, 90000);
    await page.getByRole('button', { name: /保存编辑/ }).click();
    const ask = page.locator('.ant-modal', { hasText: '保存到作品库' });
    await ask.getByRole('button', { name: /确\s*定/ }).click();
    await toast('已保存到作品库（服装）');
    const saved = (await shop.list('作品库/服装')).filter((n) => n.startsWith('调整_'));
    assert.equal(saved.length, 1, saved.join(', '));
    let seen = [];
    await waitUntil('the saved picture shown', async () => {
      seen = await pictures('img[alt="调整预览"]');
      return seen[0]?.scheme === 'blob' && seen[0].width === 360;
    }, 90000).catch(async (e) => {
      await shot('failed-panel');
      throw new Error(`${e.message}; the panel shows ${JSON.stringify(seen)} from ${await preview.getAttribute('src')}`);
    });
    await shot('4-panel-saved');
  });
});
