// Administration end to end in headless Chromium against the stand-in (browser mode): provider keys
// stay masked until one is revealed, a changed level multiplier reaches the next cost estimate, a
// switched-off feature leaves the users' menu, and the service itself refuses administrator data to
// ordinary users.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWithShop, SHOTS, stack, useAccountStack } from './account_stack.mjs';

useAccountStack();

const webStorage = (page) =>
  page.evaluate(() => {
    const dump = (s) => Array.from({ length: s.length }, (_, i) => s.key(i) + '=' + s.getItem(s.key(i))).join('\n');
    return dump(localStorage) + '\n' + dump(sessionStorage);
  });

describe('provider keys', () => {
  it('an added key is listed masked and revealed only by its own request, never stored or logged', async () => {
    const secret = 'sk-live-ABCD1234efgh5678WXYZ';
    const page = await stack.newPage();
    const listBodies = [];
    page.on('response', async (res) => {
      const path = new URL(res.url()).pathname;
      if (path === '/api/v1/admin/api-keys') listBodies.push(await res.text().catch(() => ''));
    });
    await openWithShop(page, stack.admin(), '/admin/api-keys');
    await page.getByRole('button', { name: /添加\s*Key/ }).click();
    await page.getByPlaceholder('名称').fill('主账号');
    await page.getByPlaceholder('API Key').fill(secret);
    await page.locator('input#groupId').fill('gsrai-main');
    await page.getByRole('button', { name: /^添\s*加$/ }).click();
    await page.getByText('添加成功').waitFor();

    const row = page.locator('.ant-table-row').filter({ hasText: '主账号' });
    await row.waitFor();
    assert.equal(await row.getByTestId('key-value').innerText(), 'sk-l****WXYZ');
    assert.ok(listBodies.length > 0 && listBodies.every((b) => !b.includes(secret)), 'lists never carry the full key');

    const reveal = page.waitForResponse((res) => /\/api\/v1\/admin\/api-keys\/\d+$/.test(new URL(res.url()).pathname));
    await row.getByRole('button', { name: '显示' }).click();
    await reveal;
    await row.getByTestId('key-value').filter({ hasText: secret }).waitFor();
    await page.screenshot({ path: join(SHOTS, 'admin-keys-revealed.png') });
    await row.getByRole('button', { name: '隐藏' }).click();
    assert.equal(await row.getByTestId('key-value').innerText(), 'sk-l****WXYZ');

    assert.ok(!(await webStorage(page)).includes(secret), 'no key in web storage');
    assert.ok(!page.consoleLines.some((l) => l.includes(secret)), 'no key in the console');
    assert.deepEqual(page.pageErrors, []);
  });
});

const estimateOf = async (page) => {
  const button = page.getByRole('button', { name: /生成 \d+ 方向（\d+ 珀币）/ });
  await button.waitFor({ timeout: 15000 });
  return Number(/（(\d+) 珀币）/.exec(await button.innerText())[1]);
};

describe('billing factor', () => {
  it('a changed level multiplier is in the next cost estimate, for the administrator and for users', async () => {
    const user = await stack.registerUser();
    const userPage = await stack.newPage();
    await openWithShop(userPage, user, '/ecommerce/main-image');
    const userBefore = await estimateOf(userPage);
    assert.ok(userBefore > 0);

    const page = await stack.newPage();
    await openWithShop(page, stack.admin(), '/ecommerce/main-image');
    const before = await estimateOf(page);
    assert.equal(before, userBefore);

    await page.goto(stack.baseUrl + '/admin/task-types');
    const row = page.locator('.ant-table-row').filter({ has: page.locator('code', { hasText: /^main_image$/ }) });
    await row.getByRole('button', { name: /编\s*辑/ }).click();
    const form = page.locator('.ant-modal-content').filter({ hasText: '编辑: ' });
    const factor = form.locator('#level_multiplier');
    await factor.fill('2');
    await form.getByRole('button', { name: /保\s*存/ }).click();
    await page.getByText('更新成功').waitFor();
    await row.getByText('2x').waitFor();
    await page.screenshot({ path: join(SHOTS, 'admin-task-types.png') });

    // Same session, without a reload: the store took the saved row.
    await page.locator('.ant-menu-item').filter({ hasText: '超能主图' }).click();
    await page.waitForURL('**/ecommerce/main-image');
    assert.equal(await estimateOf(page), before * 2);

    // The user's next page load reads the service's rows.
    await userPage.reload();
    assert.equal(await estimateOf(userPage), userBefore * 2);
    await userPage.screenshot({ path: join(SHOTS, 'user-estimate-after-factor.png') });

    // The task-type form keeps the range; the billing page takes a multiplier below it.
    await page.goto(stack.baseUrl + '/admin/task-types');
    await row.getByRole('button', { name: /编\s*辑/ }).click();
    await factor.fill('0.2');
    await form.getByRole('button', { name: /保\s*存/ }).click();
    await form.getByText('功能系数超出范围，请填写 0.5 到 10 之间的数').waitFor();
    assert.equal(await form.getByText('系数范围: 0.5 - 10').count(), 1, 'the range shows once');
    assert.equal(await row.getByText('2x').count(), 1, 'nothing saved');
    await form.getByRole('button', { name: /取\s*消/ }).click();

    await page.goto(stack.baseUrl + '/admin/billing-rules');
    const billingRow = page.locator('.ant-table-row').filter({ has: page.getByLabel('系数 main_image') });
    const input = billingRow.getByLabel('系数 main_image');
    await input.fill('0.2');
    await billingRow.getByRole('button', { name: /确\s*认/ }).click();
    await page.getByText('「超能主图|生成主图」已保存').waitFor();
    const types = await stack.api('GET', '/task-types', { token: (await stack.login(user)).access_token });
    assert.equal(types.data.items.find((t) => t.task_id === 'main_image').level_multiplier, 0.2);
  });
});

describe('feature switches', () => {
  it('an entry switched off leaves the users’ menu and its address, and stays visible to administrators', async () => {
    const user = await stack.registerUser();
    const userPage = await stack.newPage();
    await openWithShop(userPage, user, '/home');
    const userMenu = userPage.locator('.ant-menu');
    await userMenu.getByText('买家秀').waitFor();

    const page = await stack.newPage();
    await openWithShop(page, stack.admin(), '/admin/function-entries');
    const toggle = page.getByTestId('entry-open-feature_image');
    await toggle.waitFor();
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    await toggle.click();
    await page.getByText('已关闭用户访问').waitFor();
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');
    // The administrator still sees it, marked as not open.
    await page.locator('.ant-menu').getByText(/买家秀\s+🔵待开放/).waitFor();
    await page.screenshot({ path: join(SHOTS, 'admin-function-entries.png') });

    await userPage.reload();
    await userMenu.getByText('超能主图').waitFor();
    assert.equal(await userMenu.getByText('买家秀').count(), 0);
    await userPage.screenshot({ path: join(SHOTS, 'user-menu-switch-off.png') });
    await userPage.goto(stack.baseUrl + '/ecommerce/feature-image');
    await userPage.getByText('该功能暂未开放').waitFor();
    await userPage.waitForURL('**/home');

    await toggle.click();
    await page.getByText('已开放给用户').waitFor();
    await userPage.reload();
    await userMenu.getByText('买家秀').waitFor();
  });
});

describe('administrator data on the service', () => {
  it('is refused to an ordinary user, whatever the client shows', async () => {
    const user = await stack.registerUser();
    const { access_token: token } = await stack.login(user);
    const admin = (await stack.login(stack.admin())).access_token;
    const key = await stack.api('POST', '/admin/api-keys', {
      token: admin,
      body: { name: 'refusal-check', keyValue: 'sk-refusal-0123456789', groupId: 'g', isActive: true },
    });
    assert.ok(key.ok);
    const keyId = key.data.id;
    const reads = [
      '/admin/api-keys',
      '/admin/api-keys/' + keyId,
      '/admin/api-keys/groups',
      '/admin/models/1001/api-key',
      '/admin/task-types',
      '/admin/task-types/detect',
      '/admin/billing-rules',
      '/admin/function-entries',
      '/admin/announcements?active_only=false',
      '/admin/announcements/admin-alerts',
      '/admin/points/stats',
      '/admin/points/accounts',
      '/admin/points/transactions',
      '/admin/points/consumption',
      '/admin/subscription-plans',
      '/tasks/admin/recent?limit=50',
    ];
    for (const path of reads) {
      const res = await stack.api('GET', path, { token });
      assert.equal(res.status, 403, path + ' answered ' + res.status);
      assert.ok(typeof res.data?.detail === 'string' && res.data.detail, path + ' gives a reason');
    }
    const writes = [
      ['PATCH', '/admin/task-types/1001', { level_multiplier: 9 }],
      ['PUT', '/admin/function-entries/1', { is_open_to_users: false }],
      ['POST', '/admin/announcements', { title: 'x', content: 'y' }],
      ['POST', '/admin/points/adjust', { userId: 1, action: 'add', amount: 5 }],
      ['POST', '/tasks/admin/cleanup-all', undefined],
    ];
    for (const [method, path, body] of writes) {
      const res = await stack.api(method, path, { token, body });
      assert.equal(res.status, 403, method + ' ' + path + ' answered ' + res.status);
    }
    // The reads every user needs stay open and carry no provider key.
    const models = await stack.api('GET', '/admin/models?is_active=true', { token });
    assert.equal(models.status, 200);
    assert.ok(!JSON.stringify(models.data).includes('api_key'));
    assert.equal((await stack.api('GET', '/admin/announcements/active', { token })).status, 200);

    // And the page guard sends the user away.
    const page = await stack.newPage();
    await openWithShop(page, user, '/admin/api-keys');
    await page.getByText('无权访问：该功能仅限管理员使用').waitFor();
    await page.waitForURL((url) => url.pathname === '/projects' || url.pathname === '/');
  });
});
