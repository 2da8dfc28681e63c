// The application layout end to end in headless Chromium against the stand-in (browser mode): the
// 30-second refreshes of announcements and account figures, the balance and plan chips, and the
// local and server task monitors following a real task to its end.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWithShop, SHOTS, stack, useAccountStack } from './account_stack.mjs';

useAccountStack();

describe('announcements', () => {
  it('a published announcement reaches a signed-in user at the next 30-second refresh, as plain text', async () => {
    const user = await stack.registerUser({ nickname: 'reader' });
    const userPage = await stack.newPage();
    const alertReads = [];
    userPage.on('request', (req) => {
      if (new URL(req.url()).pathname.endsWith('/admin/announcements/admin-alerts')) alertReads.push(req.url());
    });
    await userPage.clock.install();
    await openWithShop(userPage, user, '/home');
    const bell = userPage.getByTestId('notice-bell');
    await bell.waitFor();
    assert.equal(await userPage.locator('.ant-badge').filter({ has: bell }).locator('.ant-badge-count').count(), 0);

    const page = await stack.newPage();
    await openWithShop(page, stack.admin(), '/admin/announcements');
    await page.getByRole('button', { name: /新建公告/ }).click();
    const form = page.locator('.ant-modal-content').filter({ hasText: '新建公告' });
    await form.locator('#title').fill('系统维护通知');
    await form.locator('#content').fill('今晚 22:00 维护\n<b>请提前保存</b>');
    await form.getByRole('button', { name: /确\s*定|OK/ }).click();
    await page.getByText('公告已创建').waitFor();
    await page.locator('.ant-table-row').filter({ hasText: '系统维护通知' }).waitFor();
    await page.screenshot({ path: join(SHOTS, 'admin-announcements.png') });

    // Not before the period is over; then at once.
    await userPage.clock.fastForward(10000);
    assert.equal(await userPage.getByTestId('notice-popup').count(), 0);
    await userPage.clock.fastForward(21000);
    const popup = userPage.getByTestId('notice-popup');
    await popup.waitFor();
    assert.match(await popup.innerText(), /系统维护通知/);
    await userPage.locator('.ant-badge-count').filter({ hasText: '1' }).waitFor();
    await userPage.screenshot({ path: join(SHOTS, 'user-announcement-popup.png') });

    await popup.click();
    const detail = userPage.locator('.ant-modal-content').filter({ hasText: '全员公告' });
    await detail.waitFor();
    const body = detail.locator('div[style*="pre-wrap"]');
    assert.equal(await body.innerText(), '今晚 22:00 维护\n<b>请提前保存</b>');
    assert.equal(await body.locator('b').count(), 0, 'content is never markup');
    await userPage.screenshot({ path: join(SHOTS, 'user-announcement-detail.png') });
    await detail.getByRole('button', { name: /关\s*闭/ }).click();
    // Opened means read: the badge is gone and stays gone after a reload.
    await userPage.locator('.ant-badge-count').waitFor({ state: 'detached' });
    const seen = JSON.parse(await userPage.evaluate(() => localStorage.getItem('qz_seen_announcements')));
    assert.equal(seen.length, 1);

    assert.deepEqual(alertReads, [], 'an ordinary user never asks for the administrator alerts');
    assert.deepEqual(userPage.pageErrors, []);
  });

  it('administrator alerts reach administrators only', async () => {
    const admin = (await stack.login(stack.admin())).access_token;
    const made = await stack.api('POST', '/admin/announcements', {
      token: admin,
      body: { title: '队列积压告警', content: '绘图队列积压 120 个任务', type: 'admin_alert', level: 'error', active: true },
    });
    assert.ok(made.ok);
    const page = await stack.newPage();
    await openWithShop(page, stack.admin(), '/home');
    await page.getByTestId('notice-bell').click();
    const drawer = page.locator('.ant-drawer-content');
    await drawer.getByText('系统有 1 条管理员告警，请及时处理').waitFor();
    await drawer.getByRole('tab', { name: /告警 \(1\)/ }).click();
    await drawer.locator('.ant-tabs-tabpane-active').getByText('队列积压告警').waitFor();
    await page.screenshot({ path: join(SHOTS, 'admin-notice-drawer.png') });

    const user = await stack.registerUser();
    const userPage = await stack.newPage();
    await openWithShop(userPage, user, '/home');
    await userPage.getByTestId('notice-bell').click();
    const userDrawer = userPage.locator('.ant-drawer-content');
    await userDrawer.getByRole('tab', { name: /全部/ }).waitFor();
    assert.equal(await userDrawer.getByText('队列积压告警').count(), 0);
    assert.equal(await userDrawer.getByRole('tab', { name: /告警/ }).count(), 0);
  });
});

describe('account chips', () => {
  it('the header shows "<n> 珀币" and follows the account at the 30-second refresh', async () => {
    const user = await stack.registerUser({ nickname: 'chips' });
    const page = await stack.newPage();
    await page.clock.install();
    const session = await openWithShop(page, user, '/home');
    const balance = page.getByTestId('balance-tag');
    await balance.waitFor();
    const start = session.points.balance;
    // The account's figures are fetched right after the first frame.
    const shown = start.toLocaleString('en-US') + ' 珀币';
    await balance.filter({ hasText: new RegExp('^' + shown + '$') }).waitFor();
    assert.equal(await balance.innerText(), shown);
    assert.equal(await page.getByTestId('plan-tag').innerText(), '未订阅');

    await stack.control('points', { username: user.username, balance: 4321, resource_pack: 12000 });
    const admin = (await stack.login(stack.admin())).access_token;
    const sub = await stack.api('POST', '/admin/points/set_subscription', {
      token: admin,
      body: { userId: session.user.id, action: 'add', amount: 3000, remark: 'monthly:3000:1' },
    });
    assert.ok(sub.ok);

    await page.clock.fastForward(31000);
    await balance.filter({ hasText: /^4,321 珀币$/ }).waitFor();
    assert.match(await page.getByTestId('pack-tag').innerText(), /资源包:\s*12,000/);
    const plan = page.getByTestId('plan-tag');
    await plan.filter({ hasText: '3,000/3,000' }).waitFor();
    await plan.hover();
    const tip = page.locator('.ant-tooltip-inner').filter({ hasText: '月度额度' });
    await tip.waitFor();
    const lines = (await tip.innerText()).split('\n');
    assert.equal(lines[0], '月度额度：3,000/3,000');
    assert.equal(lines[1], '重置日期：无');
    // A granted month runs to the same day of the next month (or its last day), as a bought one.
    const expiry = lines[2].match(/^到期：(\d{4})\/(\d{1,2})\/(\d{1,2})（剩余 (\d+) 天）$/);
    assert.ok(expiry, lines[2]);
    const today = new Date();
    const lastDay = new Date(today.getFullYear(), today.getMonth() + 2, 0).getDate();
    const due = new Date(today.getFullYear(), today.getMonth() + 1, Math.min(today.getDate(), lastDay));
    assert.deepEqual(expiry.slice(1, 4).map(Number), [due.getFullYear(), due.getMonth() + 1, due.getDate()]);
    const midnight = new Date(today.getFullYear(), today.getMonth(), today.getDate());
    assert.equal(Number(expiry[4]), Math.round((due - midnight) / 86400000));
    await page.screenshot({ path: join(SHOTS, 'header-chips.png') });
  });
});

describe('task monitors', () => {
  it('the local monitor lists a running task and its end; the server monitor shows it to administrators', async () => {
    const user = await stack.registerUser({ nickname: 'tasker' });
    const login = await stack.login(user);
    // Held running until the page has shown it open, however slow the machine.
    await stack.control('hold', { on: true });
    const submitted = await stack.api('POST', '/tasks/drawing', {
      token: login.access_token,
      body: { prompt: '一只橘猫坐在窗台', taskType: 'drawing', width: 512, height: 512, model: 'nano-banana-2' },
    });
    assert.ok(submitted.ok, JSON.stringify(submitted.data));
    const taskId = submitted.data.task_id;

    const page = await stack.newPage();
    // The record a page keeps for a task it submitted.
    await openWithShop(page, user, '/home', (p) =>
      p.evaluate(
        (id) =>
          localStorage.setItem(
            'qz_running_tasks',
            JSON.stringify([{ id, taskNo: 'DRAW-' + id, taskType: 'drawing', status: 'queued', prompt: '一只橘猫坐在窗台', submittedAt: Date.now() }]),
          ),
        taskId,
      ),
    );
    await page.getByTestId('counter-open').filter({ hasText: '1' }).waitFor();
    await page.getByTestId('chip-local-tasks').click();
    const monitor = page.locator('.ant-modal-content').filter({ hasText: '本地任务监控' });
    const row = monitor.getByTestId('local-task-row').filter({ hasText: '任务ID：' + taskId });
    await row.waitFor();
    assert.match(await row.innerText(), /一只橘猫坐在窗台/);
    await row.getByText(/等待中|处理中/).first().waitFor();
    await page.screenshot({ path: join(SHOTS, 'local-monitor-running.png') });

    await stack.control('hold', { on: false });
    await row.getByText('已完成').waitFor({ timeout: 20000 });
    assert.match(await monitor.innerText(), /成功: 1/);
    await page.screenshot({ path: join(SHOTS, 'local-monitor-done.png') });
    await monitor.getByRole('button', { name: /关\s*闭/ }).click();
    await page.getByTestId('counter-success').filter({ hasText: '1' }).waitFor();
    assert.equal(await page.getByTestId('counter-open').count(), 0);

    const adminPage = await stack.newPage();
    await openWithShop(adminPage, stack.admin(), '/home');
    await adminPage.getByTestId('chip-server-tasks').click();
    const panel = adminPage.getByTestId('server-task-monitor');
    await panel.getByText('暂无任务记录').waitFor();
    await panel.getByRole('switch').click();
    const serverRow = panel.locator('.ant-table-row').filter({ hasText: String(taskId) });
    await serverRow.waitFor();
    assert.match(await serverRow.innerText(), /绘图[\s\S]*已完成/);
    await adminPage.screenshot({ path: join(SHOTS, 'server-monitor.png') });
  });
});

// The frame at the window's default size, 1280 × 800.
const WINDOW = { viewport: { width: 1280, height: 800 } };
const toasts = (page, text) => page.locator('.ant-message-notice').filter({ hasText: text });

describe('shell at 1280 × 800', () => {
  it('without a shop an administrator reaches 珀币流水 and 系统状态, and a click answers with the hint in place', async () => {
    const page = await stack.newPage(WINDOW);
    await stack.openSignedIn(page, stack.admin(), '/projects');
    const menu = page.locator('.ant-layout-sider');
    const dev = menu.locator('.ant-menu-submenu').filter({ hasText: '开发工具（请先选择店铺）' });
    await dev.waitFor();
    for (const label of ['珀币流水', '系统状态', '首页']) {
      const item = menu.locator('.ant-menu-item').filter({ hasText: new RegExp('^' + label + '$') });
      await item.waitFor();
      await item.click();
      await toasts(page, '请先选择一个店铺再操作').first().waitFor();
      assert.equal(new URL(page.url()).pathname, '/projects', label + ' keeps the location');
    }
    // The group labels are read in full: the hint is on its own line, never cut.
    const quick = menu.locator('.ant-menu-item, .ant-menu-submenu-title').filter({ hasText: '电商快捷' }).first();
    const cut = await quick.locator('.ant-menu-title-content').evaluate((el) => el.scrollWidth > el.clientWidth + 1);
    assert.equal(cut, false, 'the label fits');
    await page.screenshot({ path: join(SHOTS, 'shell-admin-without-shop.png') });
    assert.deepEqual(page.pageErrors, []);
  });

  it('a page that throws shows the error screen, and a menu click shows the next page', async () => {
    const page = await stack.newPage(WINDOW);
    // The statistics page's module is replaced by one whose component throws while rendering.
    await page.route('**/assets/Statistics-*.js', (route) =>
      route.fulfill({
        contentType: 'text/javascript',
        body: "function Statistics() { throw new Error('统计页渲染失败'); }\nexport { Statistics, Statistics as default };",
      }),
    );
    await openWithShop(page, stack.admin(), '/statistics');
    await page.getByText('页面渲染异常').waitFor();
    await page.getByText('统计页渲染失败').waitFor();
    await page.screenshot({ path: join(SHOTS, 'shell-page-error.png') });
    await page.locator('.ant-layout-sider .ant-menu-item').filter({ hasText: /^首页$/ }).click();
    await page.waitForURL('**/home');
    await page.getByText('当前珀币余额').waitFor();
    assert.equal(await page.getByText('页面渲染异常').count(), 0);
    await page.screenshot({ path: join(SHOTS, 'shell-after-error-menu-click.png') });
  });

  it('an empty task-type list keeps the banner up, readable, with the header intact', async () => {
    const page = await stack.newPage(WINDOW);
    await page.route('**/api/v1/task-types', (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: true, items: [] }) }),
    );
    await openWithShop(page, stack.admin(), '/home');
    const banner = page.getByTestId('init-error-banner');
    await banner.waitFor();
    // The model list arrives too; the banner stays.
    await page.waitForTimeout(1500);
    await banner.waitFor();
    const text = await banner.innerText();
    assert.match(text, /任务类型配置未就绪/);
    assert.match(text, /未从云端拉到数据且无本地缓存/);
    assert.equal(await banner.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), true, 'the banner text is not cut');
    const header = page.locator('.ant-layout-header');
    for (const id of ['subscription-dot', 'plan-tag', 'balance-tag', 'chip-local-tasks', 'user-menu']) {
      const box = await page.getByTestId(id).boundingBox();
      const frame = await header.boundingBox();
      assert.ok(box && box.width > 0 && box.x >= frame.x && box.x + box.width <= frame.x + frame.width + 1, id + ' shows inside the header');
    }
    const shop = await header.locator('.header-shop').boundingBox();
    assert.ok(shop && shop.width > 40, 'the shop tag shows');
    await page.screenshot({ path: join(SHOTS, 'shell-banner-empty-task-types.png') });
  });

  it('an inpaint task completed over the channel gives the monitor’s toast once', async () => {
    const user = await stack.registerUser({ nickname: 'painter' });
    const login = await stack.login(user);
    const prompt = '把桌面上的咖啡渍去掉，保留木纹 [[fault:delay:5000]]';
    const submitted = await stack.api('POST', '/tasks/submit/inpaint', {
      token: login.access_token,
      body: { prompt, image_url: 'http://127.0.0.1/none.png', model: 'nano-banana-2', width: 512, height: 512 },
    });
    assert.ok(submitted.ok, JSON.stringify(submitted.data));
    const taskId = submitted.data.task_id;
    const page = await stack.newPage(WINDOW);
    // Every toast that ever shows is counted with its text, from the page's first moment: the task
    // may end before the page has opened, and each toast leaves after a few seconds.
    await page.addInitScript(() => {
      const seen = new WeakSet();
      window.__inpaintToasts = [];
      new MutationObserver(() => {
        for (const el of document.querySelectorAll('.ant-message-notice')) {
          if (seen.has(el) || !el.textContent.includes('局部重绘完成')) continue;
          seen.add(el);
          window.__inpaintToasts.push(el.textContent);
        }
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await openWithShop(page, user, '/home', (p) =>
      p.evaluate(
        ({ id, text }) =>
          localStorage.setItem(
            'qz_running_tasks',
            JSON.stringify([{ id, taskNo: 'INPAINT-' + id, taskType: 'inpaint', status: 'queued', prompt: text, submittedAt: Date.now() }]),
          ),
        { id: taskId, text: prompt },
      ),
    );
    await page.getByTestId('chip-local-tasks').click();
    const monitor = page.locator('.ant-modal-content').filter({ hasText: '本地任务监控' });
    const row = monitor.getByTestId('local-task-row').filter({ hasText: '任务ID：' + taskId });
    await row.getByText('局部重绘').first().waitFor();
    await row.getByText('已完成').waitFor({ timeout: 20000 });
    await page.waitForFunction(() => window.__inpaintToasts.length >= 1, null, { timeout: 30000 });
    await page.screenshot({ path: join(SHOTS, 'shell-inpaint-toast.png') });
    const [first] = await page.evaluate(() => window.__inpaintToasts);
    assert.ok(first.includes('局部重绘完成: ' + prompt.slice(0, 30)), 'the toast names the task: ' + first);
    // The poller and the monitor's own poll see the same end afterwards: no second toast.
    await page.waitForTimeout(12000);
    assert.equal((await page.evaluate(() => window.__inpaintToasts)).length, 1);
  });
});

// Words a seller reads on the named screens are Chinese. Latin letters are allowed only in the
// product's own names and units listed here.
const ALLOWED_LATIN = /\b(?:HOME|API|Key|ID|COS|AI|CTA|CSV|B|KB|MB|GB|UID|VIP|Celery|Worker|USE_CELERY|False|scripts\/start_celery\.sh|Aitask|TaskRecord|HTTP|GET|POST|Logo|K|x|px|\d+K)\b/g;
async function englishWords(locator) {
  const text = (await locator.innerText()).replace(ALLOWED_LATIN, ' ');
  return text.match(/[A-Za-z]{3,}/g) ?? [];
}

describe('interface texts at 1280 × 800', () => {
  it('the server task panel stays behind the 系统状态 dialog; task types and statuses read in Chinese; a lost connection is named in Chinese', async () => {
    const page = await stack.newPage(WINDOW);
    await openWithShop(page, stack.admin(), '/home');
    await page.getByTestId('chip-server-tasks').click();
    const panel = page.getByTestId('server-task-monitor');
    await panel.waitFor();
    await page.getByTestId('system-status-chip').click();
    const dialog = page.locator('.ant-modal-content').filter({ hasText: '系统状态' });
    await dialog.waitFor();
    await page.waitForTimeout(800); // the dialog's opening animation
    await page.screenshot({ path: join(SHOTS, 'texts-status-dialog-over-panel.png') });
    const front = await dialog.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + 20);
      return el.contains(hit);
    });
    assert.equal(front, true, 'the dialog is in front of the panel');
    // The service's component names (MySQL, Redis, …) are its own; sizes carry their unit.
    assert.match(await dialog.innerText(), /0 个 \/ 0 B/);
    await page.keyboard.press('Escape');

    // The panel's own list fails on the network: the text says what failed, in Chinese.
    await page.route('**/api/v1/tasks/list?**', (route) => route.abort('connectionrefused'));
    await panel.getByRole('button', { name: /刷\s*新/ }).click();
    const failure = panel.getByText(/^API 错误: 网络错误：无法连接云端服务（请求 GET \/tasks\/list）/);
    await failure.waitFor();
    assert.equal(await panel.getByText(/Network Error/).count(), 0);
    await page.screenshot({ path: join(SHOTS, 'texts-network-error.png') });
  });

  it('珀币管理 keeps short columns on one line; 珀币流水 names what a charge was for', async () => {
    const user = await stack.registerUser({ nickname: 'ledger' });
    const login = await stack.login(user);
    const submitted = await stack.api('POST', '/tasks/drawing', {
      token: login.access_token,
      body: { prompt: '白底产品图', taskType: 'main_image', width: 512, height: 512, model: 'nano-banana-2' },
    });
    assert.ok(submitted.ok, JSON.stringify(submitted.data));
    const admin = (await stack.login(stack.admin())).access_token;
    await stack.api('POST', '/admin/points/set_subscription', {
      token: admin,
      body: { userId: login.user.id, action: 'add', amount: 3000, remark: 'monthly:3000:1' },
    });

    const page = await stack.newPage(WINDOW);
    await openWithShop(page, stack.admin(), '/admin/points');
    const row = page.locator('.ant-table-row').filter({ hasText: 'ledger' });
    await row.waitFor();
    const lineHeights = await row.locator('td').evaluateAll((cells) =>
      cells.slice(0, -1).map((td) => Math.round(td.getBoundingClientRect().height)),
    );
    const rowHeight = Math.max(...lineHeights);
    assert.ok(rowHeight < 60, 'no cell breaks into a column of characters: ' + lineHeights.join(','));
    await page.screenshot({ path: join(SHOTS, 'texts-points-management.png') });

    const userPage = await stack.newPage(WINDOW);
    await openWithShop(userPage, user, '/points-history');
    const card = userPage.locator('.ant-card').filter({ hasText: '珀币流水' });
    await card.locator('.ant-table-row').first().waitFor();
    assert.match(await card.innerText(), /超能主图 · 生成主图/);
    assert.deepEqual(await englishWords(card.locator('.ant-table')), []);
    await userPage.screenshot({ path: join(SHOTS, 'texts-points-history.png') });
  });

  it('the recharge dialog states the discount and the gift in 珀币', async () => {
    const user = await stack.registerUser({ nickname: 'buyer' });
    const page = await stack.newPage(WINDOW);
    await openWithShop(page, user, '/home');
    await page.getByTestId('chip-recharge').click();
    const dialog = page.locator('.ant-modal-content').filter({ has: page.getByTestId('plan-card') });
    await dialog.getByTestId('plan-card').filter({ hasText: '珀币资源包' }).click();
    await dialog.getByText(/优惠 10%/).first().waitFor();
    assert.equal(await dialog.getByText('优惠 90.0%').count(), 0);
    await dialog.getByTestId('plan-card').filter({ hasText: '月度基础版' }).click();
    await dialog.getByText('赠送 3,000 珀币').first().waitFor();
    assert.equal(await dialog.getByText(/积分/).count(), 0);
    await page.screenshot({ path: join(SHOTS, 'texts-recharge.png') });
  });

  it('the main image page prices nothing without a direction, and its captions keep one line', async () => {
    const page = await stack.newPage(WINDOW);
    await openWithShop(page, stack.admin(), '/ecommerce/main-image');
    const output = page.getByTestId('output-column');
    await output.waitFor();
    const strategies = page.locator('.ant-space').filter({ has: page.getByText(/策略方向（已选/) }).filter({ has: page.locator('a') }).last();
    const all = strategies.locator('a').filter({ hasText: /^全选$/ });
    if (await all.count()) await all.click();
    await strategies.locator('a').filter({ hasText: /^全不选$/ }).click();
    const button = page.getByTestId('generate-button');
    await button.filter({ hasText: '请先选择策略方向' }).waitFor();
    assert.doesNotMatch(await button.innerText(), /珀币/);
    // The size switch and the batch sizes: one click right after the switch is kept.
    await output.locator('button[role="switch"]').filter({ hasText: '尺寸' }).click();
    await output.locator('label').filter({ hasText: /^3:4$/ }).click();
    await output.getByText(/（共 0 × 2 = 0 张）/).waitFor();
    await page.screenshot({ path: join(SHOTS, 'texts-main-image.png'), fullPage: true });

    // While a run is on, the preview's caption stays on one line.
    const photo = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 320;
      c.height = 320;
      const g = c.getContext('2d');
      g.fillStyle = '#fff';
      g.fillRect(0, 0, 320, 320);
      g.fillStyle = '#1677ff';
      g.beginPath();
      g.arc(160, 160, 100, 0, Math.PI * 2);
      g.fill();
      return c.toDataURL('image/png').split(',')[1];
    });
    await page.getByTestId('product-file-input').setInputFiles({ name: 'cup.png', mimeType: 'image/png', buffer: Buffer.from(photo, 'base64') });
    await toasts(page, '商品图已载入').first().waitFor();
    await stack.control('hold', { on: true });
    await page.locator('[data-testid="strategy-selling_point"]').first().click();
    await button.filter({ hasText: /珀币/ }).waitFor();
    await button.click();
    const caption = output.getByText('正在生成/轮询结果…');
    await caption.waitFor({ timeout: 15000 });
    // the spinner is laid out anew as the run's slots arrive: measure it once it has a box
    let box = null;
    for (let tries = 0; !box && tries < 50; tries++) {
      box = await caption.boundingBox();
      if (!box) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(box, 'the running caption is shown');
    assert.ok(box.height < 30 && box.width > 100, 'one line: ' + JSON.stringify(box));
    // the output column stays at the top of the window: the progress is in view without scrolling
    assert.ok(box.y >= 0 && box.y + box.height <= WINDOW.viewport.height, 'in view: ' + JSON.stringify(box));
    await page.screenshot({ path: join(SHOTS, 'texts-main-image-running.png') });
    await stack.control('hold', { on: false });
  });
});
