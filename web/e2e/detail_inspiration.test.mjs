// The style-inspired detail road against the stand-in (browser mode, the shop folder in the
// origin's private file system): a cut analysis keeps the briefs it completed, a full analysis,
// eight screens of which the service refuses two, the set manifest written before any result,
// and a super detail set loaded back for viewing.
// INSPIRATION_SHOTS=<dir> keeps a screenshot of each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundlePage, startStack } from './harness.mjs';
import { openApp, sellerWithPoints, shopFiles, signInWithShop } from './browser_shop.mjs';

const SHOTS = process.env.INSPIRATION_SHOTS || '';
const FOLDER = '功能图/详情页-灵感';
const SUPER_FOLDER = '功能图/超能详情';
let stack;
let page;
let tmp;
let shop;
const drawingBodies = [];

const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true });
};

const stored = () => page.evaluate(() => JSON.parse(sessionStorage.getItem('inspiration:tasks') || '{}'));
const toast = (text) => page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout: 60000 });
const statuses = () => page.getByTestId('set-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-status')));

async function analyse(boxText, expectedToast) {
  await page.getByTestId('insp-prompt').fill(boxText);
  await page.getByTestId('insp-prompt').blur();
  await page.getByTestId('insp-analyze').click();
  await toast(expectedToast);
}

before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  tmp = mkdtempSync(join(tmpdir(), 'praven-insp-'));
  for (const [name, colour] of [['product.png', '0x6a8caf'], ['style.png', '0xe0c9a6']]) {
    execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=600x800`, '-frames:v', '1', join(tmp, name)]);
  }
  const helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  // A run's drawings are held by the stand-in until its manifest has been read.
  stack = await startStack({ taskDelayMs: 0 });
  const { login } = await sellerWithPoints(stack, 100000);
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  shop = shopFiles(page);
  page.on('request', (r) => {
    const body = r.method() === 'POST' ? r.postData() : null;
    if (body && body.includes('"position_id"')) drawingBodies.push(JSON.parse(body));
  });
  await signInWithShop(stack, page, login, helper);
  await openApp(stack, page, '/ecommerce/detail-inspiration', 'detail-inspiration-page');
});

after(async () => {
  if (stack) await stack.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

describe('inspiration page against the stand-in', () => {
  it('keeps the four briefs of a cut analysis, then reads a full one', async () => {
    await page.locator('[data-testid="insp-product-grid"] input[type=file]').setInputFiles(join(tmp, 'product.png'));
    await page.locator('[data-testid="insp-style-grid"] input[type=file]').setInputFiles(join(tmp, 'style.png'));
    await page.locator('[data-testid="insp-style-grid"] [data-testid="image-grid-tile"]').waitFor();
    await page.getByTestId('insp-product-grid').getByTestId('image-grid-tile').waitFor();

    await analyse('[[answer:truncate:5]]', '分析被截断：已生成 4/20 方向（缺失 16 个）。建议切换非 MiniMax-M3 模型或简化提示词后重试。');
    await page.waitForFunction(() => Object.keys(JSON.parse(sessionStorage.getItem('inspiration:tasks') || '{}').directionData ?? {}).length === 4, null, { timeout: 15000 });
    assert.deepEqual(Object.keys((await stored()).directionData), ['hero', 'overview', 'scene1', 'scene2']);
    await shot('1-cut-analysis');

    await analyse('保温杯，500ml', '灵感分析完成，已提取风格DNA，已生成20方向消费信息');
    assert.equal(await page.getByTestId('insp-generate').isEnabled(), true);
    await shot('2-analysed');
  });

  it('submits eight screens, two refused, and writes the manifest before any result', async () => {
    await stack.fault('refuse-text', { count: 2 });
    await stack.control('hold', { on: true });
    await page.getByTestId('insp-generate').click();
    await toast('已提交 6 个位置，结果到达后自动显示');
    const now = await statuses();
    assert.equal(now.length, 8);
    assert.equal(now.filter((s) => s === 'queued').length, 6);
    assert.equal(now.filter((s) => s === 'failed').length, 2);
    await page.waitForFunction(
      async () => {
        const h = await (await (await (await navigator.storage.getDirectory()).getDirectoryHandle('shop-e2e')).getDirectoryHandle('功能图')).getDirectoryHandle('详情页-灵感').catch(() => null);
        if (!h) return false;
        for await (const [name] of h.entries()) if (name.startsWith('_set_insp-')) return true;
        return false;
      },
      null,
      { timeout: 15000 },
    );
    const manifests = (await shop.list(FOLDER)).filter((n) => /^_set_insp-\d{13}-[a-z0-9]{1,6}\.json$/.test(n));
    assert.equal(manifests.length, 1);
    const manifest = await shop.readJson(`${FOLDER}/${manifests[0]}`);
    assert.equal(manifest.taskType, 'detail_page_inspiration');
    assert.equal(manifest.images.length, 8);
    assert.deepEqual(manifest.images.map((e) => e.imageSeq), [1, 2, 3, 4, 5, 6, 7, 8]);
    assert.equal(manifest.images.filter((e) => e.status === 'failed' && e.error === '提交失败').length, 2);
    assert.equal((await shop.list(FOLDER)).filter((n) => n.endsWith('.png')).length, 0, 'no result before the manifest');
    assert.ok(drawingBodies.length >= 6);
    for (const b of drawingBodies) {
      assert.equal(b.taskType, 'drawing');
      assert.equal(b.structure_preset ?? b.extra?.structure_preset, 'classic');
    }
    await shot('3-submitted');

    await stack.control('hold', { on: false });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="set-card"][data-status="success"]').length === 6, null, { timeout: 90000 });
    await page.waitForFunction(async () => {
      const h = await (await (await (await navigator.storage.getDirectory()).getDirectoryHandle('shop-e2e')).getDirectoryHandle('功能图')).getDirectoryHandle('详情页-灵感');
      let n = 0;
      for await (const [name] of h.entries()) if (name.endsWith('.png')) n++;
      return n === 6;
    }, null, { timeout: 30000 });
    const done = await shop.readJson(`${FOLDER}/${manifests[0]}`);
    assert.equal(done.images.filter((e) => e.status === 'success' && e.fileName.endsWith('.png')).length, 6);
    page.somePng = done.images.find((e) => e.status === 'success').fileName;
    await shot('4-done');
  });

  it('loads a super detail set for viewing: labels kept, a missing file marked', async () => {
    const png = await page.evaluate(async (p) => {
      const h = await (await (await (await navigator.storage.getDirectory()).getDirectoryHandle('shop-e2e')).getDirectoryHandle('功能图')).getDirectoryHandle('详情页-灵感');
      return [...new Uint8Array(await (await (await h.getFileHandle(p)).getFile()).arrayBuffer())];
    }, page.somePng);
    await shop.writeFile(`${SUPER_FOLDER}/超能-首屏.png`, png);
    const groupId = 'dt-1765000000000-abc123';
    await shop.writeFile(
      `${SUPER_FOLDER}/_set_${groupId}.json`,
      JSON.stringify({
        groupId,
        title: '超能测试套图',
        createdAt: '2099-01-01T00:00:00.000Z',
        images: [
          { positionId: 'kv', positionLabel: '首屏KV', fileName: '超能-首屏.png', prompt: 'kv' },
          { positionId: 'scene', positionLabel: '场景A', fileName: '超能-场景-丢失.png', prompt: 'scene' },
        ],
      }),
    );
    await page.getByRole('button', { name: '加载历史套图' }).click();
    const row = page.getByTestId('set-history').locator('.ant-list-item', { hasText: '超能测试套图' });
    await row.getByRole('button', { name: '加载' }).click();
    await toast('已加载「超能测试套图」(1 张)');
    const labels = await page.getByTestId('set-card-label').allTextContents();
    assert.deepEqual(labels, ['首屏KV', '场景A']);
    assert.deepEqual(await statuses(), ['success', 'failed']);
    await page.waitForFunction(() => JSON.parse(sessionStorage.getItem('inspiration:tasks') || '{}').tasks?.[1]?.error === '图片缺失', null, { timeout: 15000 });
    await page.getByTestId('set-card').first().locator('img').waitFor();
    // A set of another page is only shown here.
    // The card may re-render while its menu opens (the picture settling), which closes the menu,
    // or the menu may still be fading in when the item is clicked, so the click is lost: open it
    // again until the answer shows. Asking again is harmless, it only says the same thing.
    const refusal = page.locator('.ant-message-notice', { hasText: '该套图来自其他功能目录，仅支持查看' }).first();
    for (let attempt = 1; ; attempt += 1) {
      try {
        await page.getByTestId('set-card').first().click({ button: 'right' });
        await page.getByRole('menuitem', { name: '重新生成' }).click({ timeout: 8000 });
        await refusal.waitFor({ timeout: 15000 });
        break;
      } catch (e) {
        if (attempt >= 4) {
          const menus = await page.locator('.ant-dropdown:visible').allInnerTexts().catch(() => []);
          const toasts = await page.locator('.ant-message-notice').allInnerTexts().catch(() => []);
          throw new Error(`no answer to 重新生成 after ${attempt} tries (menus: [${menus.join(' | ')}], messages: [${toasts.join(' | ')}])`, { cause: e });
        }
        await page.keyboard.press('Escape');
        await page.waitForTimeout(500);
      }
    }
    await shot('5-super-set');
  });
});

