// The super detail road against the stand-in (browser mode, the shop folder in the origin's
// private file system): analyse a product photo, draw 12 screens of which the service refuses
// 3, a second run started during a first one leaves the first run's late results unseen and
// unsaved, and a set comes back from its manifest through "?loadSet=".
// DETAIL_SHOTS=<dir> keeps a screenshot of each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundlePage, startStack, waitUntil } from './harness.mjs';
import { openApp, sellerWithPoints, shopFiles, signInWithShop } from './browser_shop.mjs';

const SHOTS = process.env.DETAIL_SHOTS || '';
const FOLDER = '功能图/超能详情';
let stack;
let page;
let tmp;
let shop;
let login;

const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true });
};

const toast = (text) => page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout: 60000 });
const statuses = () => page.getByTestId('set-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-status')));
/** The page's task records of one set (the group tag shows the id's end). */
const setTasks = (groupEnd) =>
  page.evaluate((end) => JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').filter((t) => String(t.pageContext?.groupId ?? '').endsWith(end)), groupEnd);
const picturesShown = () =>
  page.waitForFunction(() => [...document.querySelectorAll('[data-testid="set-card"][data-status="success"] img')].every((i) => i.complete && i.naturalWidth > 0));

before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  tmp = mkdtempSync(join(tmpdir(), 'praven-detail-'));
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x6a8caf:s=600x800', '-frames:v', '1', join(tmp, 'product.png')]);
  const helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  // Tasks end when a test lets them go (the stand-in's hold), not after a delay raced by the page.
  stack = await startStack({ taskDelayMs: 0 });
  ({ login } = await sellerWithPoints(stack, 100000));
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  shop = shopFiles(page);
  await signInWithShop(stack, page, login, helper);
  await openApp(stack, page, '/ecommerce/detail-page', 'detail-page', { failShot: join(SHOTS || tmpdir(), 'detail-start.png') });
});

after(async () => {
  if (stack) await stack.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

describe('super detail page against the stand-in', () => {
  it('analyses the product and fills the parameters', async () => {
    await page.getByTestId('product-slot-0-input').setInputFiles(join(tmp, 'product.png'));
    await page.getByTestId('product-slot-0').locator('img').waitFor();
    await page.getByTestId('analyse').click();
    await toast('AI 分析完成');
    assert.notEqual(await page.getByTestId('product-title').inputValue(), '');
    assert.equal(await page.getByTestId('generate').isEnabled(), true);
    await shot('1-analysed');
  });

  it('submits 12 screens, shows 3 refused ones as failed and ends partly done', async () => {
    await stack.fault('refuse-text', { count: 3 });
    await stack.control('hold', { on: true });
    await page.getByTestId('generate').click();
    await toast('已提交 9 个位置，结果到达后自动显示');
    const now = await statuses();
    assert.equal(now.length, 12);
    assert.equal(now.filter((s) => s === 'failed').length, 3);
    assert.equal(now.filter((s) => s === 'queued').length, 9);
    assert.equal(await page.getByTestId('set-card-failed').count(), 3);
    await shot('2-submitted');
    await stack.control('hold', { on: false });
    await toast('部分完成（9/12），可右键重试失败项');
    assert.equal((await statuses()).filter((s) => s === 'success').length, 9);
    const pngs = (await shop.list(FOLDER)).filter((n) => n.endsWith('.png'));
    assert.equal(pngs.length, 9);
    await picturesShown();
    await shot('3-partly-done');
  });

  it('shows only the newer run once it has started, and still saves every paid result of the older one', async () => {
    await stack.clearFaults();
    const before = await shop.list(FOLDER);
    // Run A's tasks are held until run B has ended, so all of A's results arrive after B started.
    await stack.control('hold', { on: true });
    await page.getByTestId('generate').click();
    await toast('已提交 12 个位置');
    const groupA = (await page.getByTestId('group-tag').textContent()).slice(1);
    await stack.control('hold', { on: false, keep: true });
    await page.getByTestId('generate').click();
    await page.waitForFunction((a) => document.querySelector('[data-testid="group-tag"]')?.textContent?.slice(1) !== a, groupA);
    await toast('生成完成！共 12 张');
    await stack.control('release');
    await waitUntil('run A has ended on the service', async () => {
      const list = await stack.api('GET', '/tasks/list?page=1&page_size=50', { token: login.access_token });
      return list.ok && list.data.tasks.every((t) => t.status === 'success');
    });
    // Run A was paid for: the saver writes its pictures into its own set, the page does not show them.
    await waitUntil('every result of run A is saved', async () => {
      const a = await setTasks(groupA);
      return a.length === 12 && a.every((t) => t.save?.state === 'saved');
    });
    const after = await shop.list(FOLDER);
    const added = after.filter((n) => !before.includes(n));
    const manifests = added.filter((n) => n.startsWith('_set_'));
    assert.equal(manifests.length, 2, 'each run has its set file');
    assert.equal(added.filter((n) => n.endsWith('.png')).length, 24, 'every paid picture saved once');
    const setA = await shop.readJson(`${FOLDER}/${manifests.find((n) => n.includes(groupA))}`);
    assert.equal(setA.images.filter((e) => e.fileName).length, 12);
    manifests.splice(manifests.findIndex((n) => n.includes(groupA)), 1);
    const manifest = await shop.readJson(`${FOLDER}/${manifests[0]}`);
    assert.equal(manifest.images.length, 12);
    for (const e of manifest.images) assert.deepEqual(Object.keys(e).sort(), ['fileName', 'positionId', 'positionLabel', 'prompt']);
    assert.match(manifest.groupId, /^dt-\d{13}-[a-z0-9]{1,6}$/);
    // The set file lists the screens as the grid shows them, each file named by set and place.
    const shown = await page.getByTestId('set-card-label').allTextContents();
    assert.deepEqual(manifest.images.map((e) => e.positionLabel.slice(0, 4)), shown);
    const stamp = manifest.groupId.split('-')[1];
    manifest.images.forEach((e, i) => assert.equal(e.fileName, `超能详情-dt-${stamp}-p${String(i + 1).padStart(2, '0')}-${e.positionLabel}-测试店铺.png`));
    assert.deepEqual((await statuses()).filter((s) => s !== 'success'), []);
    page.lastSet = manifest;
    await shot('4-second-run');
  });

  it('loads a set from its manifest, one card per entry, and drops the query', async () => {
    const set = page.lastSet;
    assert.ok(set, 'the set of the previous case');
    // An empty grid first: only the load can bring the cards back.
    await page.getByRole('button', { name: '清空结果' }).click();
    await page.getByText('设置参数并生成后，套图将在此显示').waitFor();
    await page.goto(stack.baseUrl + '/ecommerce/detail-page?loadSet=' + set.groupId);
    await page.getByTestId('detail-page').waitFor();
    await page.waitForFunction(() => !location.search.includes('loadSet'), null, { timeout: 90000 });
    // The loaded set replaces the grid: its group shows in the tag, one card per entry with its label.
    await page.waitForFunction((end) => document.querySelector('[data-testid="group-tag"]')?.textContent === '#' + end, set.groupId.slice(-8), { timeout: 30000 });
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid="set-card-label"]').length === n, set.images.length, { timeout: 30000 });
    const labels = await page.getByTestId('set-card-label').allTextContents();
    assert.deepEqual(labels, set.images.map((e) => e.positionLabel.slice(0, 4)));
    assert.ok(!page.url().includes('loadSet'));
    await page.getByTestId('set-card').first().locator('img').waitFor();
    await shot('5-loaded-set');
  });
});
