// Every route of the route table in headless Chromium at 1280×800 against the stand-in (browser
// mode), once as a seller and once as an administrator, all in one browser context per role: the
// page opens without a render error; every paid button it shows lies inside the window, uncovered,
// with its price, as the page opens (and on a generation page the pinned action area is there); no
// short Chinese label breaks across lines and none is cut; and the English words each page shows are listed (and must be
// texts the pages quote on purpose; pages that list the service's records are only reported). A
// screenshot of every page goes to the shots folder. Then states the tour does not reach: the
// video studio with a storyboard, and the drawing engine's captions and its crop with a selection.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundlePage, ROOT, startStack, waitUntil } from './harness.mjs';
import { openApp, sellerWithPoints, SHOP_ROOT, signInWithShop } from './browser_shop.mjs';
import { ALLOWED_ENGLISH, GENERATION_ROUTES, PRICED_BUTTONS, RECORD_PAGES, englishWords, pageFindings, stateFindings } from './layout_checks.mjs';

const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'layout-shots');
const VIEWPORT = { width: 1280, height: 800 };

/** The route table's rows, read from its source: path, page, guard. */
function routeRows() {
  const text = readFileSync(join(ROOT, 'web', 'shell', 'routeTable.ts'), 'utf8');
  return [...text.matchAll(/r\('([^']+)', '([^']+)', '(none|shop|admin)'\)/g)].map(([, path, page, guard]) => ({
    path: path.replace(/\/:[^/]+\?$/, ''),
    page,
    guard,
  }));
}

const ROUTES = routeRows().filter((r) => r.path !== '/login');

let stack;
let helper;
let tmp;
before(async () => {
  tmp = mkdtempSync(join(tmpdir(), 'praven-layout-'));
  stack = await startStack();
  helper = await bundlePage('gallery_e2e_page.ts', 'GalleryE2E');
  mkdirSync(SHOTS, { recursive: true });
});
after(async () => {
  await stack?.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

function png(name, colour, size) {
  const file = join(tmp, name);
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=${size}`, '-frames:v', '1', file]);
  return file;
}

/** A fresh page at the tour's size, signed in with the test shop as `login`, opened on `path`. */
async function openAs(login, path, testId) {
  const page = await stack.newPage({ viewport: VIEWPORT });
  page.setDefaultNavigationTimeout(120000);
  await signInWithShop(stack, page, login, helper);
  await openApp(stack, page, path, testId);
  return page;
}

/** Moves the open app to `path` the way its menu does, without loading the app again. */
async function goInApp(page, path) {
  await page.evaluate((p) => {
    window.history.pushState({}, '', p);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/** Waits until the content area has rendered and stopped changing size and text. */
async function settled(page) {
  let last = '';
  let same = 0;
  const end = Date.now() + 30000;
  while (same < 3) {
    if (Date.now() > end) throw new Error('the page did not settle: ' + page.url());
    const now = await page.evaluate(() => {
      const main = document.querySelector('main.ant-layout-content') ?? document.body;
      const loading = /页面加载中|验证权限中/.test(main.innerText);
      return `${main.scrollHeight}|${main.innerText.length}|${loading ? 'loading' : ''}|${main.childElementCount}`;
    });
    same = now === last && !now.includes('loading') ? same + 1 : 0;
    last = now;
    await page.waitForTimeout(150);
  }
}

async function tour(role, page) {
  const report = [];
  // A seller is turned away from the first administrator page; the others are guarded alike.
  const firstAdmin = ROUTES.find((r) => r.guard === 'admin');
  const rows = role === 'seller' ? ROUTES.filter((r) => r.guard !== 'admin' || r === firstAdmin) : ROUTES;
  for (const row of rows) {
    const refused = row.guard === 'admin' && role === 'seller';
    await goInApp(page, row.path);
    if (refused) {
      await page.getByText('无权访问：该功能仅限管理员使用').last().waitFor();
      // The refusal sends the seller to "/", which goes on to the shop list: the next route is
      // opened from there, not while that second step is still under way.
      await page.waitForFunction(() => location.pathname === '/projects' && document.documentElement.dataset.page === 'ProjectsPage', null, { timeout: 120000 });
      continue;
    }
    await waitUntil(`${row.path} open`, () => new URL(page.url()).pathname === row.path);
    // The router keeps the last page up while this one's code loads: the page is there once the
    // document names it (a page that fails to render never does, and says why below).
    const arrived = await page
      .waitForFunction((name) => document.documentElement.dataset.page === name, row.page, { timeout: 120000 })
      .then(() => true, () => false);
    await settled(page);
    // A generation page's pinned action area may follow its first frame on a busy machine; one
    // that never comes is still reported below.
    if (GENERATION_ROUTES[row.path]) {
      await page
        .waitForFunction(() => [...document.querySelectorAll('[data-testid=action-area]')].some((e) => e.getClientRects().length > 0), null, { timeout: 15000 })
        .catch(() => {});
    }
    const name = row.path.replace(/^\//, '').replace(/\//g, '_') || 'root';
    await page.screenshot({ path: join(SHOTS, `${role}-${name}.png`) });
    const named = PRICED_BUTTONS[row.path] ?? [];
    await page.evaluate((sources) => (window.__pricedButtons = sources), named.map((re) => re.source));
    const found = await page.evaluate(pageFindings);
    const problems = [];
    for (const b of found.paid) {
      if (!b.inView) problems.push(`paid button "${b.text}" not in view (top ${b.top})`);
      if (!b.priced) problems.push(`paid button "${b.text}" shows no price`);
    }
    for (const re of named) if (!found.paid.some((b) => re.test(b.text))) problems.push(`no paid button ${re}`);
    if (found.renderError) problems.push('render error: ' + found.renderError);
    else if (!arrived) problems.push(`the page ${row.page} did not arrive (the document shows ${await page.evaluate(() => document.documentElement.dataset.page)})`);
    const gen = GENERATION_ROUTES[row.path];
    if (gen) {
      const box = found.action?.button;
      if (!found.action) problems.push('no pinned action area');
      else if (!(box && box.top >= 0 && box.left >= 0 && box.bottom <= VIEWPORT.height && box.right <= VIEWPORT.width))
        problems.push('main button outside the window ' + JSON.stringify(box));
      if (found.action && gen.price && !/珀币/.test(found.action.text)) problems.push('no price in the action area');
    }
    report.push({ path: row.path, problems, broken: found.broken, cut: found.cut, english: englishWords(found.text) });
  }
  return report;
}

function printReport(role, report) {
  console.log(`\nEnglish words per page (${role}):`);
  for (const r of report) if (r.english.length) console.log(`  ${r.path}: ${r.english.join(', ')}`);
  for (const r of report) if (r.broken.length || r.cut.length) console.log(`  ${r.path} broken: ${r.broken.join(' / ')} cut: ${r.cut.join(' / ')}`);
}

for (const role of ['seller', 'admin']) {
  describe(`layout tour as ${role === 'seller' ? 'a seller' : 'an administrator'}`, () => {
    let report;
    let dataWords;
    it('every route opens, every paid button in view with its price, no broken labels', async () => {
      const { user, login } =
        role === 'seller' ? await sellerWithPoints(stack, 100000) : { user: stack.admin(), login: await stack.login(stack.admin()) };
      // The shop and the account are the seller's own names, not words of the pages.
      dataWords = new Set(englishWords([SHOP_ROOT, user.username].join(' ')));
      const page = await stack.newPage({ viewport: VIEWPORT });
      await signInWithShop(stack, page, login, helper);
      await openApp(stack, page, '/home', 'balance-tag');
      report = await tour(role, page);
      printReport(role, report);
      const problems = report.filter((r) => r.problems.length).map((r) => `${r.path}: ${r.problems.join(' / ')}`);
      assert.deepEqual(problems, [], 'pages that do not open, or hide a paid button or its price');
      const broken = report.filter((r) => r.broken.length).map((r) => `${r.path}: ${r.broken.join(' / ')}`);
      assert.deepEqual(broken, [], 'labels broken across lines');
      const cut = report.filter((r) => r.cut.length).map((r) => `${r.path}: ${r.cut.join(' / ')}`);
      assert.deepEqual(cut, [], 'short labels cut off');
      assert.deepEqual(page.pageErrors, []);
    });

    it('the pages show no English words but the quoted ones', () => {
      assert.ok(report, 'the tour ran');
      const stray = report
        .filter((r) => !RECORD_PAGES.test(r.path))
        .map((r) => ({ path: r.path, words: r.english.filter((w) => !ALLOWED_ENGLISH.has(w) && !dataWords.has(w)) }))
        .filter((r) => r.words.length)
        .map((r) => `${r.path}: ${r.words.join(', ')}`);
      assert.deepEqual(stray, [], 'English words the pages do not quote on purpose');
    });
  });
}

describe('states the tour does not open', () => {
  it('the studio with a storyboard: the table fits its column and each picker stays with its label', async () => {
    const { login } = await sellerWithPoints(stack, 100000);
    const page = await openAs(login, '/media/image-to-video', 'image-to-video');
    await page.getByTestId('product-card').locator('input[type=file]').setInputFiles(png('product.png', '0xd8c7a8', '512x512'));
    await page.getByTestId('product-card').locator('img').first().waitFor({ timeout: 60000 });
    await page.getByRole('button', { name: /生成分镜（/ }).click();
    await waitUntil('the storyboard', async () => (await page.locator('.ant-table-tbody tr.ant-table-row').count()) > 0, 120000);
    await settled(page);
    await page.locator('.ant-table-wrapper').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(SHOTS, 'seller-studio-storyboard.png') });
    const found = await page.evaluate(stateFindings, { labels: ['时长', '比率', '尺寸', '音色', '情感', '语速', '音调', '标题', '模式'] });
    assert.deepEqual(found.wideTables, [], 'tables wider than their column');
    assert.deepEqual(found.apart, [], 'labels apart from their pickers');
    assert.deepEqual((await page.evaluate(pageFindings)).broken, [], 'labels broken across lines');
    assert.deepEqual(page.pageErrors, []);
  });

  it("a seller with a plan and a task: the header's user name ends in an ellipsis inside its place, the records' task numbers, names and times on one line", async () => {
    // a name longer than the header leaves room for once the plan's chips show
    const user = await stack.registerUser({ nickname: '一位名字特别特别长的琥珀宫测试卖家' });
    await stack.control('points', { username: user.username, balance: 100000, resource_pack: 12000, monthly_quota: 0, monthly_consumed: 0 });
    const admin = (await stack.login(stack.admin())).access_token;
    const sub = await stack.api('POST', '/admin/points/set_subscription', { token: admin, body: { userId: (await stack.login(user)).user.id, action: 'add', amount: 3000, remark: 'monthly:3000:1' } });
    assert.ok(sub.ok, JSON.stringify(sub.data));
    // signed in with the plan in place, as a seller who bought it earlier
    const login = await stack.login(user);
    const task = await stack.api('POST', '/tasks/submit/inpaint', {
      token: login.access_token,
      body: { prompt: '去掉桌面上的咖啡渍', image_url: 'http://127.0.0.1/none.png', model: 'nano-banana-2', width: 512, height: 512 },
    });
    assert.ok(task.ok, JSON.stringify(task.data));
    const page = await openAs(login, '/tasks', 'balance-tag');
    // the month's quota, less what the task took from it
    await page.getByTestId('plan-tag').filter({ hasText: /\/3,000$/ }).waitFor({ timeout: 60000 });
    await page.locator('.ant-table-tbody tr.ant-table-row').first().waitFor({ timeout: 60000 });
    await settled(page);
    await page.screenshot({ path: join(SHOTS, 'seller-tasks-with-plan.png') });
    const found = await page.evaluate(() => {
      const lines = (el) => {
        const range = document.createRange();
        range.selectNodeContents(el);
        return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
      };
      const name = document.querySelector('[data-testid=user-menu] span[title]');
      const place = name.parentElement.getBoundingClientRect();
      const box = name.getBoundingClientRect();
      const style = getComputedStyle(name);
      // the records' own table (the groups' table holds it in an expanded row)
      const table = [...document.querySelectorAll('table')].find((t) => [...t.tHead.rows[0].cells].some((th) => th.innerText.trim() === '任务编号'));
      const heads = [...table.tHead.rows[0].cells].map((th) => th.innerText.trim());
      const cells = (title) => [...table.tBodies[0].rows].filter((tr) => tr.classList.contains('ant-table-row')).map((tr) => tr.cells[heads.indexOf(title)]);
      const wrapped = ['任务编号', '任务名称', '创建时间'].flatMap((title) => cells(title).filter((td) => !td || lines(td) !== 1).map((td) => `${title}: ${td?.innerText ?? 'no cell'}`));
      return {
        name: { longer: name.scrollWidth > name.clientWidth + 1, ellipsis: style.textOverflow === 'ellipsis' && style.overflowX === 'hidden', lines: lines(name), inside: box.left >= place.left - 1 && box.right <= place.right + 1, box: [box.left, box.right], place: [place.left, place.right] },
        records: cells('任务编号').length,
        taskName: cells('任务名称')[0]?.innerText.trim(),
        wrapped,
      };
    });
    assert.ok(found.name.longer, 'the name is longer than its place: ' + JSON.stringify(found.name));
    assert.ok(found.name.ellipsis && found.name.inside && found.name.lines === 1, "the user name ends in its own ellipsis, inside its place, on one line: " + JSON.stringify(found.name));
    assert.equal(found.records, 1, 'the task is listed');
    assert.equal(found.taskName, '局部修复|重绘', "the task listed by its feature's name");
    assert.deepEqual(found.wrapped, [], 'task numbers, names and times broken across lines');
    assert.deepEqual(page.pageErrors, []);
  });

  it("the system status with a stuck task: the task's creation time on one line", async () => {
    const page = await stack.newPage({ viewport: VIEWPORT });
    page.setDefaultNavigationTimeout(120000);
    // One task waiting longer than the service's limit, in the shape the service lists it.
    await page.route('**/system/status', async (route) => {
      const answer = await (await route.fetch()).json();
      answer.checks.stuck_tasks = {
        status: 'warn',
        message: '1 个任务排队或运行已超过 30 分钟',
        count: 1,
        tasks: [{ id: 41, type: 'drawing', model: 'nano-banana-2', createdAt: '2026-12-17T09:41:07Z', prompt: '白色陶瓷杯，木桌，侧光' }],
      };
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify(answer) });
    });
    await signInWithShop(stack, page, await stack.login(stack.admin()), helper);
    await openApp(stack, page, '/admin/system-status', 'balance-tag');
    const row = page.locator('.ant-table-tbody tr.ant-table-row').filter({ hasText: 'nano-banana-2' });
    await row.waitFor({ timeout: 60000 });
    await settled(page);
    await row.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(SHOTS, 'admin-system-status-stuck.png') });
    const found = await row.evaluate((tr) => {
      const heads = [...tr.closest('table').tHead.rows[0].cells].map((th) => th.innerText.trim());
      const cell = tr.cells[heads.indexOf('创建时间')];
      const range = document.createRange();
      range.selectNodeContents(cell);
      const text = range.getBoundingClientRect();
      const box = cell.getBoundingClientRect();
      const pad = getComputedStyle(cell);
      return {
        text: cell.innerText,
        lines: new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size,
        inside: text.left >= box.left + parseFloat(pad.paddingLeft) - 1 && text.right <= box.right - parseFloat(pad.paddingRight) + 1,
        text_: [Math.round(text.left), Math.round(text.right)],
        cell: [Math.round(box.left), Math.round(box.right)],
      };
    });
    assert.ok(found.lines === 1 && found.inside, 'the creation time whole on one line inside its cell: ' + JSON.stringify(found));
    assert.deepEqual(page.pageErrors, []);
  });

  it("the drawing engine: its captions stay with their controls, and the crop's selection size on one line", async () => {
    const page = await openAs(await stack.login(stack.admin()), '/drawing-engine', 'engine-status');
    await settled(page);
    await page.screenshot({ path: join(SHOTS, 'admin-drawing-engine-captions.png') });
    const captions = await page.evaluate(stateFindings, { labels: ['输出:', '数量', '风格', '场景'] });
    assert.deepEqual(captions.apart, [], 'captions apart from their controls');

    await page.locator('#dpp-local-file').setInputFiles(png('large.png', '0x2e8b57', '1200x900'));
    await page.getByRole('tab', { name: '裁切' }).click();
    const canvas = page.getByTestId('crop-canvas');
    await canvas.waitFor({ timeout: 60000 });
    await canvas.scrollIntoViewIfNeeded();
    const box = await canvas.boundingBox();
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width - 10, box.y + box.height - 10, { steps: 5 });
    await page.mouse.up();
    const caption = page.getByText(/^选择区域: \d+×\d+$/);
    await caption.waitFor();
    await caption.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(SHOTS, 'admin-drawing-engine-crop.png') });
    const found = await page.evaluate(stateFindings, { captions: ['^选择区域: \\d+×\\d+$'] });
    assert.deepEqual(found.lines, { '^选择区域: \\d+×\\d+$': 1 }, 'the caption on one line');
    assert.deepEqual(page.pageErrors, []);
  });
});
