// The gallery end to end against the stand-in (browser mode, the shop folder in the origin's
// private file system): two generated sets grouped as cards; a folder made, a set dragged into
// it, the folder renamed with the set following; a set deleted with its manifest; an image
// copied into the works library and removed there again; part of an image redrawn and one
// blended result saved; an image converted to 2000×2000.
// GALLERY_SHOTS=<dir> keeps a screenshot of each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { bundlePage, startStack } from './harness.mjs';
import { SHOP_ROOT, sellerWithPoints, shopFiles, signInWithShop } from './browser_shop.mjs';

const SHOTS = process.env.GALLERY_SHOTS || '';
const POSTER = '功能图/主图海报';

let stack;
let page;
let helperCode;
let sets;
let shop;

const helper = (fn, ...args) => page.evaluate(([f, a]) => window.galleryE2E[f](...a), [fn, args]);
const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png') });
};

// Reads of the shop folder (folder names as on disk), run in whatever page is open; a missing
// folder reads as null.
const list = (path) => shop.list(path, { missing: null });

/** Size of an image file, whether it is PNG, and the colour at points (fractions of its sides). */
async function probe(path, points) {
  return page.evaluate(
    async ([root, p, pts]) => {
      const parts = p.split('/').filter(Boolean);
      const name = parts.pop();
      let h = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
      for (const seg of parts) h = await h.getDirectoryHandle(seg);
      const file = await (await h.getFileHandle(name)).getFile();
      const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
      const bm = await createImageBitmap(file);
      const c = new OffscreenCanvas(bm.width, bm.height);
      const ctx = c.getContext('2d');
      ctx.drawImage(bm, 0, 0);
      const pixels = pts.map(([fx, fy]) => Array.from(ctx.getImageData(Math.floor(fx * (bm.width - 1)), Math.floor(fy * (bm.height - 1)), 1, 1).data));
      return { width: bm.width, height: bm.height, png: head[0] === 0x89 && head[1] === 0x50, pixels };
    },
    [SHOP_ROOT, path, points],
  );
}

async function toast(text, timeout = 30000) {
  const loc = page.locator('.ant-message-notice').filter({ hasText: text });
  await loc.first().waitFor({ timeout });
  return loc.first().textContent();
}

async function chooseCategory(label) {
  await page.getByTestId('gallery-panel').locator('.ant-select').first().click();
  await page.locator('.ant-select-dropdown:visible .ant-select-item-option').filter({ hasText: new RegExp(`^${label}$`) }).click();
}

const tile = (name) => page.locator(`[data-testid="gallery-tile"][data-name="${name}"]`);
const folderTile = (name) => page.locator(`[data-testid="gallery-folder"][data-name="${name}"]`);
const menuItem = (text) => page.locator('.ant-dropdown:visible .ant-dropdown-menu-item, .ant-dropdown-menu-submenu-popup:visible .ant-dropdown-menu-item').filter({ hasText: text }).first();
/** Walks a context menu: hovers each submenu title until its popup shows the next label, then clicks the last. */
async function pickMenu(...labels) {
  const at = (label, popup) => {
    const scope = popup ? page.locator('.ant-dropdown-menu-submenu-popup:visible').last() : page.locator('.ant-dropdown:visible').last();
    return scope.locator('.ant-dropdown-menu-item, .ant-dropdown-menu-submenu-title').filter({ hasText: label }).first();
  };
  let current = at(labels[0], false);
  for (let i = 1; i < labels.length; i++) {
    const next = at(labels[i], true);
    for (let attempt = 0; attempt < 10 && !(await next.isVisible()); attempt++) {
      await current.hover();
      await page.waitForTimeout(250);
    }
    current = next;
  }
  await current.click();
}

/** The box of an element once its dialog has stopped moving (dialogs zoom in). */
async function settledBox(locator) {
  let last = null;
  for (let i = 0; i < 40; i++) {
    const b = await locator.boundingBox();
    if (b && last && b.x === last.x && b.y === last.y && b.width === last.width) return b;
    last = b;
    await page.waitForTimeout(100);
  }
  return last;
}


before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  helperCode = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  stack = await startStack();
  const { login } = await sellerWithPoints(stack, 50000);
  page = await stack.newPage({ viewport: { width: 1440, height: 1000 } });
  shop = shopFiles(page);
  await signInWithShop(stack, page, login, helperCode);
  sets = [await helper('generateSet', '春季', '红色', 2), await helper('generateSet', '夏季', '绿色', 2)];
});

after(async () => {
  if (stack) await stack.stop();
});

describe('gallery against the stand-in', () => {
  it('shows the two generated sets as grouped cards', async () => {
    await page.goto(stack.baseUrl + '/gallery');
    await page.getByTestId('gallery-feature-page').waitFor({ timeout: 30000 });
    await chooseCategory('主图海报');
    for (const s of sets) await tile(s.title).waitFor({ timeout: 20000 });
    assert.equal(await page.getByTestId('set-badge').count(), 2);
    assert.deepEqual(await page.getByTestId('set-badge').allTextContents(), ['套 2张', '套 2张']);
    // The member files are inside the cards, not loose tiles.
    assert.equal(await tile(sets[0].names[0]).count(), 0);
    await page.waitForTimeout(500);
    await shot('1-sets');
    await tile(sets[0].title).click();
    await page.getByTestId('set-preview').waitFor();
    assert.equal(await page.getByTestId('set-member').count(), 2);
    await page.waitForTimeout(500);
    await shot('2-set-preview');
    // Escape reaches the dialog only once it holds the focus, which a busy machine gives it late
    // (the key was lost and the dialog stayed open): close it by its close button.
    await page.locator('.ant-modal-wrap:visible .ant-modal-close').click();
    await page.getByTestId('set-preview').waitFor({ state: 'hidden' });
  });

  it('moves a set into a new folder and keeps it whole when the folder is renamed', async () => {
    await page.getByTestId('gallery-grid').click({ button: 'right', position: { x: 1000, y: 500 } });
    await menuItem('添加文件夹').click();
    await page.getByPlaceholder('文件夹名').fill('活动');
    await page.getByRole('button', { name: /创\s*建/ }).click();
    await toast('已创建文件夹 “活动”');
    await folderTile('活动').waitFor();

    await tile(sets[0].title).dragTo(folderTile('活动'));
    assert.match(await toast('已迁移'), /已迁移 1 套套图（2 张图）到 “活动”/);
    await tile(sets[0].title).waitFor({ state: 'detached' });
    assert.deepEqual(await list(`${POSTER}/活动`), [...sets[0].names, `_set_${sets[0].groupId}.json`].sort());

    await folderTile('活动').click({ button: 'right' });
    await menuItem('重命名').click();
    await page.getByPlaceholder('新文件夹名').fill('双十一');
    await page.getByRole('dialog').getByRole('button', { name: /确\s*定/ }).click();
    await toast('已将 “活动” 重命名为 “双十一”');
    await folderTile('双十一').click();
    await tile(sets[0].title).waitFor();
    assert.equal(await page.getByTestId('set-badge').textContent(), '套 2张');
    await shot('3-renamed-folder');
    await page.getByRole('button', { name: '上一级' }).click();
    await folderTile('双十一').waitFor();
  });

  it('deletes a whole set with its manifest', async () => {
    await tile(sets[1].title).click({ button: 'right' });
    await menuItem(/^删除$/).click();
    // A poster set is called what it is.
    await page.getByRole('dialog').filter({ hasText: '确认删除整套主图海报套图？' }).getByRole('button', { name: /删\s*除/ }).click();
    await toast('已删除主图海报套图（删除 2 个文件）');
    await tile(sets[1].title).waitFor({ state: 'detached' });
    const left = await list(POSTER);
    for (const n of [...sets[1].names, `_set_${sets[1].groupId}.json`]) assert.ok(!left.includes(n), n + ' is gone');
    await shot('4-deleted');
  });

  it('copies an image into the works library and removes it there again', async () => {
    await folderTile('双十一').click();
    await tile(sets[0].title).click();
    await page.getByTestId('set-member').first().click({ button: 'right' });
    await pickMenu('存入作品库', /^主图$/);
    await toast('已发送到作品库 - 主图');
    const works = await list('作品库/主图');
    assert.equal(works.length, 1);
    await page.keyboard.press('Escape');

    await page.goto(stack.baseUrl + '/library');
    await page.getByTestId('works-library-page').waitFor();
    await tile(works[0]).waitFor({ timeout: 20000 });
    await shot('5-works-library');
    await tile(works[0]).click({ button: 'right' });
    await menuItem(/^删除$/).click();
    await page.getByRole('dialog').getByRole('button', { name: /删\s*除/ }).click();
    await toast('已删除');
    await tile(works[0]).waitFor({ state: 'detached' });
    assert.deepEqual(await list('作品库/主图'), []);
    // The original stayed in its set.
    assert.ok((await list(`${POSTER}/双十一`)).includes(sets[0].names[0]));
  });

  it('redraws part of an image and saves one blended result beside it', async (t) => {
    // The window's default size: the editor's prompt and buttons are in view without scrolling.
    await page.setViewportSize({ width: 1280, height: 800 });
    t.after(() => page.setViewportSize({ width: 1440, height: 1000 }));
    await page.goto(stack.baseUrl + '/gallery');
    await page.getByTestId('gallery-feature-page').waitFor();
    await chooseCategory('主图海报');
    await folderTile('双十一').click();
    await tile(sets[0].title).click();
    await page.getByTestId('set-member').first().click({ button: 'right' });
    await menuItem('局部重绘').click();
    const editor = page.getByTestId('inpaint-editor');
    await editor.waitFor();
    const redrawBox = await editor.getByRole('button', { name: /^重绘/ }).boundingBox();
    assert.ok(redrawBox && redrawBox.y + redrawBox.height <= 800, 'the redraw button is in view: ' + JSON.stringify(redrawBox));
    const img = page.getByTestId('inpaint-image');
    await page.waitForFunction(() => document.querySelector('[data-testid="inpaint-image"]')?.complete);
    const box = await settledBox(img);
    // A box over the middle third of the image.
    await page.mouse.move(box.x + box.width / 3, box.y + box.height / 3);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
    await page.mouse.move(box.x + (2 * box.width) / 3, box.y + (2 * box.height) / 3, { steps: 5 });
    await page.mouse.up();
    // The task runs longer than a poller cycle, so the poller sees it finish and would save
    // its raw result too unless the editor has claimed the saving.
    await editor.getByPlaceholder('输入局部重绘的提示词...').fill('蓝色 花朵 [[fault:delay:12000]]');
    await shot('6-inpaint-mask');
    await editor.getByRole('button', { name: /^重绘/ }).click();
    // The editor's own toast (the task monitor's "局部重绘完成: <prompt>" may come first).
    await toast(/^局部重绘完成$/, 60000);
    const source = sets[0].names[0];
    const stem = source.replace(/\.png$/, '');
    const folder = `${POSTER}/双十一`;
    const names = await list(folder);
    assert.ok(names.includes(`${stem}_inpaint_1.png`), 'saved beside its source: ' + names.join(', '));
    await shot('7-inpaint-done');
    // Saving the same result by hand answers the file already written.
    await editor.getByRole('button', { name: /^保\s*存$/ }).click();
    await toast(`已保存: ${stem}_inpaint_1.png`);
    // Give the task poller every chance to save a raw copy too, then count.
    await page.waitForTimeout(7000);
    const inpaints = (await list(folder)).filter((n) => n.includes('_inpaint_'));
    assert.deepEqual(inpaints, [`${stem}_inpaint_1.png`]);
    for (const other of ['功能图/局部修复', '功能图/全能绘图']) assert.deepEqual((await list(other)) ?? [], [], other + ' holds no raw copy');

    // Outside the mask the original pixels, inside it the redrawn ones, at the image's own size.
    const points = [[0.05, 0.05], [0.95, 0.9], [0.5, 0.5]];
    const before = await probe(`${folder}/${source}`, points);
    const after = await probe(`${folder}/${stem}_inpaint_1.png`, points);
    assert.deepEqual([after.width, after.height], [before.width, before.height]);
    assert.deepEqual(after.pixels[0], before.pixels[0]);
    assert.deepEqual(after.pixels[1], before.pixels[1]);
    assert.notDeepEqual(after.pixels[2], before.pixels[2]);
    await page.keyboard.press('Escape');
  });

  it('converts an image to 2000×2000 and saves the new file beside it', async () => {
    await page.goto(stack.baseUrl + '/gallery');
    await page.getByTestId('gallery-feature-page').waitFor();
    await chooseCategory('主图海报');
    await folderTile('双十一').click();
    await tile(sets[0].title).click();
    const source = sets[0].names[1];
    await page.locator(`[data-testid="set-member"][data-name="${source}"]`).click({ button: 'right' });
    await pickMenu('转换分辨率', '1:1', '2000×2000');
    const stem = source.replace(/\.png$/, '');
    await toast(`已生成 ${stem}_2000x2000.png（2000×2000）`);
    const converted = await probe(`${POSTER}/双十一/${stem}_2000x2000.png`, [[0.5, 0.5]]);
    assert.equal(converted.png, true);
    assert.deepEqual([converted.width, converted.height], [2000, 2000]);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(600);
    await shot('8-converted');
  });

  it('shows the drawing metadata of a generated image as text', async () => {
    await page.locator('.ant-modal-content').filter({ has: page.getByTestId('set-preview') }).locator('.ant-modal-close').click();
    await page.getByTestId('set-preview').waitFor({ state: 'hidden' });
    await tile(sets[0].title).getByRole('button', { name: '查看元数据' }).click();
    const view = page.getByTestId('metadata-view');
    await view.getByText('正向提示词').waitFor();
    assert.match(await view.innerText(), /红色 海报 第1张/);
    assert.match(await view.innerText(), /任务类型\s+main_poster/);
    await page.waitForTimeout(500);
    await shot('9-metadata');
    await page.locator('.ant-modal-content').filter({ has: view }).locator('.ant-modal-close').click();
    await view.waitFor({ state: 'hidden' });
  });

  it('makes a white background of an image and saves it into the materials', async () => {
    await tile(sets[0].title).click({ button: 'right' });
    await menuItem('生成白底图').click();
    const dialog = page.getByTestId('whitebg-dialog');
    await dialog.waitFor();
    await dialog.getByRole('button', { name: /^生成白底图/ }).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-testid="whitebg-dialog"] button.ant-btn-primary')?.disabled, null, { timeout: 20000 });
    await shot('10-whitebg-open');
    const button = dialog.getByRole('button', { name: /^生成白底图/ });
    assert.match((await button.textContent()).replace(/\s+/g, ''), /^生成白底图\d+\/张×1张=\d+$/);
    await button.click();
    // the result saver writes the result when its task ends; the dialog shows that
    await dialog.getByText('已保存', { exact: true }).waitFor({ timeout: 60000 });
    await shot('11-whitebg-done');
    await dialog.getByRole('button', { name: /关闭（自动保存剩余）/ }).click();
    const stem = sets[0].names[0].replace(/\.png$/, '');
    const saved = await probe(`素材库/白底图/${stem}_baidi.png`, [[0.5, 0.5]]);
    assert.equal(saved.png, true);
  });

  it('hands an image to the drawing page as a product reference', async () => {
    await tile(sets[0].title).click({ button: 'right' });
    await menuItem('添加商品图').click();
    await toast('已发送到参考图，跳转到全能绘图');
    await page.waitForURL(/\/all-power-drawing$/);
    const refs = await page.evaluate(() => JSON.parse(localStorage.getItem('qz_reference_images') || '[]'));
    assert.equal(refs.length, 1);
    assert.match(refs[0].id, /^ref-\d+$/);
    assert.equal(refs[0].type, 'product');
    assert.equal(refs[0].weight, 1);
    assert.ok(refs[0].url, 'the reference carries the image address');
    assert.deepEqual(page.pageErrors, []);
  });
});
