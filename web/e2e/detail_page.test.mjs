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
import { bundlePage, startStack } from './harness.mjs';

const SHOTS = process.env.DETAIL_SHOTS || '';
const FOLDER = '功能图/超能详情';
let stack;
let page;
let tmp;

const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, name + '.png'), fullPage: true });
};

async function list(path) {
  return page.evaluate(async (p) => {
    let h = await (await navigator.storage.getDirectory()).getDirectoryHandle('shop-e2e');
    for (const seg of p.split('/').filter(Boolean)) {
      try {
        h = await h.getDirectoryHandle(seg);
      } catch {
        return [];
      }
    }
    const out = [];
    for await (const [name] of h.entries()) out.push(name);
    return out.sort();
  }, path);
}

async function readJson(path) {
  return page.evaluate(async (p) => {
    const parts = p.split('/').filter(Boolean);
    const name = parts.pop();
    let h = await (await navigator.storage.getDirectory()).getDirectoryHandle('shop-e2e');
    for (const seg of parts) h = await h.getDirectoryHandle(seg);
    return JSON.parse(await (await (await h.getFileHandle(name)).getFile()).text());
  }, path);
}

const toast = (text) => page.locator('.ant-message-notice', { hasText: text }).first().waitFor({ timeout: 60000 });
const statuses = () => page.getByTestId('set-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-status')));

before(async () => {
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  tmp = mkdtempSync(join(tmpdir(), 'praven-detail-'));
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x6a8caf:s=600x800', '-frames:v', '1', join(tmp, 'product.png')]);
  const helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  // Long enough that no result arrives before a run's last submission, nor before the next run starts.
  stack = await startStack({ taskDelayMs: 12000 });
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 100000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  const login = await stack.login(user);
  page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(stack.baseUrl + '/__control/health');
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>');
  await page.evaluate(
    ({ token, userInfo }) => {
      localStorage.clear();
      localStorage.setItem('qz_token', token);
      localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
      localStorage.setItem('qz_current_project', JSON.stringify({ id: 'e2e', name: '测试店铺', rootPath: 'shop-e2e' }));
    },
    { token: login.access_token, userInfo: login.user },
  );
  await page.addScriptTag({ content: helper });
  await page.evaluate(() => window.galleryE2E.setup('e2e'));
  try {
    // The whole app loads first; on a busy machine that can take a while.
    for (let attempt = 0; ; attempt++) {
      await page.goto(stack.baseUrl + '/ecommerce/detail-page');
      try {
        await page.getByTestId('detail-page').waitFor({ timeout: 60000 });
        break;
      } catch (e) {
        if (attempt > 0) throw e;
      }
    }
  } catch (e) {
    await page.screenshot({ path: join(SHOTS || tmpdir(), 'detail-start.png'), timeout: 20000 }).catch((x) => console.log('SHOTFAIL', String(x).slice(0, 200)));
    console.log('ATTACHED', await page.locator('[data-testid="detail-page"]').count(), await page.evaluate(() => document.body.innerHTML.length).catch(() => -1));
    throw new Error(`the page did not open (${page.url()}): ${page.pageErrors.join(' | ')} ${page.consoleLines.filter((l) => l.startsWith('error')).slice(0, 5).join(' | ')} ${await page.evaluate(() => document.body.innerText.slice(0, 300)).catch((x) => 'eval failed ' + x)}`, { cause: e });
  }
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
    await page.getByTestId('generate').click();
    await toast('已提交 9 个位置，结果到达后自动显示');
    const now = await statuses();
    assert.equal(now.length, 12);
    assert.equal(now.filter((s) => s === 'failed').length, 3);
    assert.equal(now.filter((s) => s === 'queued').length, 9);
    assert.equal(await page.getByTestId('set-card-failed').count(), 3);
    await shot('2-submitted');
    await toast('部分完成（9/12），可右键重试失败项');
    assert.equal((await statuses()).filter((s) => s === 'success').length, 9);
    const pngs = (await list(FOLDER)).filter((n) => n.endsWith('.png'));
    assert.equal(pngs.length, 9);
    await page.waitForTimeout(800);
    await shot('3-partly-done');
  });

  it('drops the late results of a run once a newer run has started', async () => {
    await stack.clearFaults();
    const before = await list(FOLDER);
    // Run A's tasks take long, run B's are quick: all of A's results arrive after B has started.
    await stack.control('task-delay', { ms: 25000 });
    await page.getByTestId('generate').click();
    await toast('已提交 12 个位置');
    const startedA = Date.now();
    const groupA = (await page.getByTestId('group-tag').textContent()).slice(1);
    await stack.control('task-delay', { ms: 2000 });
    await page.getByTestId('generate').click();
    await page.waitForFunction((a) => document.querySelector('[data-testid="group-tag"]')?.textContent?.slice(1) !== a, groupA);
    await toast('生成完成！共 12 张');
    await page.waitForTimeout(Math.max(0, 30000 - (Date.now() - startedA))); // A's results have arrived by now
    const after = await list(FOLDER);
    const added = after.filter((n) => !before.includes(n));
    const manifests = added.filter((n) => n.startsWith('_set_'));
    assert.equal(manifests.length, 1, 'only the newer run wrote a manifest');
    assert.ok(!manifests[0].includes(groupA));
    assert.equal(added.filter((n) => n.endsWith('.png')).length, 12, 'only the newer run saved files');
    const manifest = await readJson(`${FOLDER}/${manifests[0]}`);
    assert.equal(manifest.images.length, 12);
    for (const e of manifest.images) assert.deepEqual(Object.keys(e).sort(), ['fileName', 'positionId', 'prompt']);
    assert.match(manifest.groupId, /^dt-\d{13}-[a-z0-9]{1,6}$/);
    assert.deepEqual((await statuses()).filter((s) => s !== 'success'), []);
    page.lastGroup = manifest.groupId;
    await shot('4-second-run');
  });

  it('loads a set from its manifest, one card per entry, and drops the query', async () => {
    const gid = page.lastGroup;
    await page.goto(stack.baseUrl + '/ecommerce/detail-page?loadSet=' + gid);
    await page.getByTestId('detail-page').waitFor();
    await page.waitForFunction(() => !location.search.includes('loadSet'), null, { timeout: 90000 });
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="set-card-label"]')].some((e) => e.textContent.startsWith('位置')), null, { timeout: 30000 });
    const labels = await page.getByTestId('set-card-label').allTextContents();
    assert.equal(labels.length, 12);
    assert.deepEqual(labels.slice(0, 3), ['位置 1', '位置 2', '位置 3']);
    assert.ok(!page.url().includes('loadSet'));
    await page.getByTestId('set-card').first().locator('img').waitFor();
    await shot('5-loaded-set');
  });
});
