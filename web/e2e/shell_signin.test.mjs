// Sign-in, kept session, expiry and administrator guards in headless Chromium against the
// stand-in in browser mode.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startStack } from './harness.mjs';

let stack;

before(async () => {
  stack = await startStack();
});

after(async () => {
  await stack?.stop();
});

const path = (page) => new URL(page.url()).pathname;
const token = (page) => page.evaluate(() => localStorage.getItem('qz_token'));

async function waitForPath(page, expected, timeout = 15000) {
  await page.waitForFunction((p) => window.location.pathname === p, expected, { timeout });
}

describe('sign-in', () => {
  it('a new user signs in, lands on the shop list and stays signed in after a reload', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await stack.signInUi(page, user);
    await waitForPath(page, '/projects');
    await page.getByText('登录成功').waitFor();
    assert.ok(await token(page), 'token stored');
    const userInfo = JSON.parse(await page.evaluate(() => localStorage.getItem('qz_user_info')));
    assert.equal(userInfo.email, user.email);

    await page.reload();
    await page.waitForLoadState('networkidle');
    assert.equal(path(page), '/projects');
    assert.ok(await token(page), 'token kept across the reload');
    await page.getByTestId('user-menu').waitFor();
    assert.deepEqual(page.pageErrors, []);
  });

  it('returns to the page that was asked for before signing in', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await page.goto(stack.baseUrl + '/account?tab=1');
    await waitForPath(page, '/login');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('qz_login_redirect')), '/account');
    await page.getByPlaceholder('请输入手机号或邮箱').fill(user.username);
    await page.getByPlaceholder('请输入密码').fill(user.password);
    await page.getByRole('button', { name: /登\s*录/ }).click();
    await waitForPath(page, '/account');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('qz_login_redirect')), null);
  });

  it('a refused sign-in shows the service reason, not the expiry text, and logs no secret', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await stack.signInUi(page, { username: user.username, password: 'Wrong-Pass-1' });
    const toast = page.locator('.ant-message-notice');
    await toast.first().waitFor();
    const text = await toast.first().innerText();
    assert.doesNotMatch(text, /登录已过期/);
    assert.ok(text.trim().length > 0);
    assert.equal(path(page), '/login');
    assert.ok(!page.consoleLines.some((l) => l.includes('Wrong-Pass-1')), 'password never logged');
  });
});

describe('sign-in lock', () => {
  it('repeated failures lock the button for the seconds the service names', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await page.goto(stack.baseUrl + '/login');
    await page.getByPlaceholder('请输入手机号或邮箱').fill(user.username);
    const button = page.locator('button[type=submit]');
    for (let i = 0; i < 6 && !(await page.getByText('账号已临时锁定').count()); i += 1) {
      await page.getByPlaceholder('请输入密码').fill('Wrong-Pass-' + i);
      const answered = page.waitForResponse((r) => r.url().endsWith('/api/v1/auth/login'));
      await button.click();
      await answered;
      await page.waitForTimeout(100);
    }
    await page.getByText('账号已临时锁定').waitFor();
    assert.match(await button.innerText(), /已锁定 \(\d+s\)/);
    assert.equal(await button.isDisabled(), true);
    assert.equal(await page.getByPlaceholder('请输入密码').isDisabled(), true);
    await page.getByText(/登录失败次数过多,请 \d+ 秒后重试/).waitFor();
  });
});

describe('registration', () => {
  it('registers through the page after solving the slider puzzle, then signs in', async () => {
    await stack.control('captcha', { whitelisted: false });
    try {
      const page = await stack.newPage();
      await page.goto(stack.baseUrl + '/login');
      const captchaAnswer = page.waitForResponse((r) => r.url().endsWith('/api/v1/auth/captcha'));
      await page.getByRole('tab', { name: '注册' }).click();
      const captcha = await (await captchaAnswer).json();
      assert.equal(captcha.whitelisted, false);
      const { x } = await stack.control(`captcha/${encodeURIComponent(captcha.captcha_key)}`, undefined, 'GET');

      const email = `ui${Date.now()}@example.com`;
      await page.getByPlaceholder(/可选,与手机号至少填一个/).fill(email);
      await page.getByPlaceholder('8-32位，必须包含大小写字母和数字').fill('Strong-Pass-7');
      await page.getByPlaceholder('请再次输入密码').fill('Strong-Pass-7');
      await page.getByTestId('password-strength').getByText('非常强').waitFor();

      await page.getByTestId('captcha-rail').scrollIntoViewIfNeeded();
      const rail = await page.getByTestId('captcha-rail').boundingBox();
      await page.mouse.move(rail.x + x, rail.y + rail.height / 2);
      await page.mouse.down();
      await page.mouse.move(rail.x + x + 1, rail.y + rail.height / 2);
      await page.mouse.move(rail.x + x, rail.y + rail.height / 2);
      await page.mouse.up();
      await page.getByText('已通过验证').waitFor();

      // the caption's links keep the box as it is: tick the box itself
      await page.getByRole('checkbox', { name: /我已阅读并同意/ }).check();
      await page.getByRole('button', { name: /注\s*册/ }).click();
      await page.getByText('注册成功，请登录').waitFor();
      assert.equal(await page.getByPlaceholder('请输入手机号或邮箱').inputValue(), email);

      await page.getByPlaceholder('请输入密码').fill('Strong-Pass-7');
      await page.getByRole('button', { name: /登\s*录/ }).click();
      await waitForPath(page, '/projects');
    } finally {
      await stack.control('captcha', { whitelisted: true });
    }
  });
});

describe('expired session', () => {
  it('a 401 from the service leads back to sign-in with the toast and keeps the page', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    const answer = await stack.openSignedIn(page, user, '/account');
    await waitForPath(page, '/account');
    await page.waitForLoadState('networkidle');
    assert.ok(!page.consoleLines.some((l) => l.includes(answer.access_token)), 'token never logged');

    // The signed-in page keeps asking the service (account figures, status, notices); one of its
    // requests could meet the fault before a reload and show the warning in a document the reload
    // then drops. So the page is closed first and the account page opens anew in the same
    // browser profile, whose stored session the service now refuses.
    const context = page.context();
    await page.close();
    await stack.fault('unauthorized', { count: 50 });
    try {
      const again = await context.newPage();
      await again.goto(stack.baseUrl + '/account', { waitUntil: 'commit' });
      await again.getByText('登录已过期,请重新登录').waitFor();
      await waitForPath(again, '/login');
      assert.equal(await token(again), null);
      assert.equal(await again.evaluate(() => sessionStorage.getItem('qz_login_redirect')), '/account');
    } finally {
      await stack.clearFaults();
    }
  });
});

describe('reload', () => {
  it('F5 clears the pages\' stored state but keeps the followed tasks stored', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await stack.openSignedIn(page, user, '/projects');
    await page.evaluate(() => {
      sessionStorage.setItem('pm_crop', JSON.stringify({ prompt: 'abc' }));
      sessionStorage.setItem('mainPoster:draft', '1');
      localStorage.setItem('qz_main_image_state', '{}');
      const task = { id: 'batch-e2e', taskNo: 'BATCH-1', taskType: 'batch', status: 'running', prompt: '', submittedAt: Date.now() };
      localStorage.setItem('qz_running_tasks', JSON.stringify([task]));
    });
    // The store restores the list at load; the reload road must store it back after the reset.
    await page.keyboard.press('F5');
    await page.waitForLoadState('load');
    await page.getByTestId('user-menu').waitFor();
    const after = await page.evaluate(() => ({
      pm: sessionStorage.getItem('pm_crop'),
      poster: sessionStorage.getItem('mainPoster:draft'),
      mainImage: localStorage.getItem('qz_main_image_state'),
      tasks: JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').map((t) => t.id),
      token: localStorage.getItem('qz_token'),
    }));
    assert.deepEqual(after.tasks, ['batch-e2e']);
    assert.equal(after.pm, null);
    assert.equal(after.poster, null);
    assert.equal(after.mainImage, null);
    assert.ok(after.token);
  });
});

describe('administrator guards', () => {
  const shop = { id: 'e2e-shop', name: '测试店铺', rootPath: '/tmp/praven-e2e-shop' };

  async function withShop(page) {
    await page.evaluate((p) => localStorage.setItem('qz_current_project', JSON.stringify(p)), shop);
  }

  it('an ordinary user sees no administrator menu and cannot open its routes', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await stack.openSignedIn(page, user, '/projects');
    await withShop(page);
    await page.goto(stack.baseUrl + '/projects');
    await page.getByText('店铺列表').first().waitFor();
    assert.equal(await page.locator('.ant-menu').getByText('开发工具').count(), 0);
    assert.equal(await page.locator('.ant-menu').getByText('账户充值').count(), 0);

    for (const route of ['/admin/points', '/model-config', '/drawing-engine']) {
      await page.goto(stack.baseUrl + route);
      await page.getByText('无权访问：该功能仅限管理员使用').first().waitFor();
      await waitForPath(page, '/projects');
    }
    // The right is checked where the data is, too.
    const login = await stack.login(user);
    const refused = await stack.api('GET', '/admin/task-types', { token: login.access_token });
    assert.equal(refused.status, 403);
  });

  it('an administrator sees the administrator menu and opens its routes', async () => {
    const page = await stack.newPage();
    await stack.openSignedIn(page, stack.admin(), '/projects');
    await withShop(page);
    await page.goto(stack.baseUrl + '/admin/points');
    await page.locator('.ant-menu').getByText('开发工具').waitFor();
    await page.waitForLoadState('networkidle');
    assert.equal(path(page), '/admin/points');
    assert.equal(await page.getByText('无权访问：该功能仅限管理员使用').count(), 0);
  });
});
