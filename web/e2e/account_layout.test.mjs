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
    await popup.waitFor({ timeout: 5000 });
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
    assert.equal(await balance.innerText(), start + ' 珀币');
    assert.equal(await page.getByTestId('plan-tag').innerText(), '未订阅');

    await stack.control('points', { username: user.username, balance: 4321, resource_pack: 12000 });
    const admin = (await stack.login(stack.admin())).access_token;
    const sub = await stack.api('POST', '/admin/points/set_subscription', {
      token: admin,
      body: { userId: session.user.id, action: 'add', amount: 3000, remark: 'monthly:3000:1' },
    });
    assert.ok(sub.ok);

    await page.clock.fastForward(31000);
    await balance.filter({ hasText: /^4321 珀币$/ }).waitFor({ timeout: 5000 });
    assert.match(await page.getByTestId('pack-tag').innerText(), /资源包:\s*12,000/);
    const plan = page.getByTestId('plan-tag');
    await plan.filter({ hasText: '3000/3000' }).waitFor();
    await plan.hover();
    const tip = page.locator('.ant-tooltip-inner').filter({ hasText: '月度额度' });
    await tip.waitFor();
    const lines = (await tip.innerText()).split('\n');
    assert.equal(lines[0], '月度额度：3,000/3,000');
    assert.equal(lines[1], '重置日期：无');
    assert.match(lines[2], /^到期：\d{4}\/\d{1,2}\/\d{1,2}（剩余 30 天）$/);
    await page.screenshot({ path: join(SHOTS, 'header-chips.png') });
  });
});

describe('task monitors', () => {
  it('the local monitor lists a running task and its end; the server monitor shows it to administrators', async () => {
    const user = await stack.registerUser({ nickname: 'tasker' });
    const login = await stack.login(user);
    await stack.control('task-delay', { ms: 6000 });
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

    await row.getByText('已完成').waitFor({ timeout: 20000 });
    assert.match(await monitor.innerText(), /成功: 1/);
    await page.screenshot({ path: join(SHOTS, 'local-monitor-done.png') });
    await monitor.getByRole('button', { name: /关\s*闭/ }).click();
    await page.getByTestId('counter-success').filter({ hasText: '1' }).waitFor();
    assert.equal(await page.getByTestId('counter-open').count(), 0);
    await stack.control('task-delay', { ms: 0 });

    const adminPage = await stack.newPage();
    await openWithShop(adminPage, stack.admin(), '/home');
    await adminPage.getByTestId('chip-server-tasks').click();
    const panel = adminPage.getByTestId('server-task-monitor');
    await panel.getByText('暂无任务记录').waitFor();
    await panel.getByRole('switch').click();
    const serverRow = panel.locator('.ant-table-row').filter({ hasText: String(taskId) });
    await serverRow.waitFor();
    assert.match(await serverRow.innerText(), /drawing[\s\S]*success/);
    await adminPage.screenshot({ path: join(SHOTS, 'server-monitor.png') });
  });
});
