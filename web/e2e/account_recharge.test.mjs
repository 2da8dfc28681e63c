// Recharge end to end in headless Chromium against the stand-in (browser mode): a user buys a
// resource pack, the stand-in marks the order paid, the payment channel tells the dialog, and the
// account figures and order records follow.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWithShop, SHOTS, stack, useAccountStack } from './account_stack.mjs';

useAccountStack();

describe('recharge', () => {
  it('a paid top-up is announced through the payment channel and the points arrive', async () => {
    const user = await stack.registerUser({ nickname: 'buyer' });
    const page = await stack.newPage();
    const session = await openWithShop(page, user, '/usage-stats');
    await page.getByTestId('pack-tag').waitFor();
    assert.match(await page.getByTestId('pack-tag').innerText(), /资源包:\s*0/);
    // The account's figures are fetched right after the first frame: wait for the service's balance.
    const balanceBefore = session.points.balance.toLocaleString('en-US') + ' 珀币';
    await page.getByTestId('balance-tag').filter({ hasText: new RegExp('^' + balanceBefore + '$') }).waitFor();

    await page.getByTestId('chip-recharge').click();
    const dialog = page.locator('.ant-modal-content').filter({ hasText: '立即购买' });
    await dialog.getByTestId('plan-card').filter({ hasText: '珀币资源包' }).click();
    // The seeded pack: options 50/100/200/500, default 100, 10 % off, 25 points a yuan.
    await dialog.getByTestId('topup-pay').filter({ hasText: '¥90.00' }).waitFor();
    assert.match(await dialog.getByTestId('topup-points').innerText(), /赠送: 2,500 珀币/);

    const orderListReads = [];
    page.on('request', (req) => {
      if (req.method() === 'GET' && new URL(req.url()).pathname === '/api/v1/orders/') orderListReads.push(Date.now());
    });
    await dialog.getByRole('button', { name: /立即购买/ }).click();
    const view = dialog.getByTestId('payment-view');
    await view.waitFor();
    await view.getByText('等待支付').waitFor();
    await view.locator('img[alt="支付二维码"]').waitFor();
    assert.match(await view.innerText(), /¥ 90\.00/);
    await page.screenshot({ path: join(SHOTS, 'recharge-pending.png') });

    const orders = await stack.api('GET', '/orders/', { token: session.access_token });
    const pending = orders.data.orders.find((o) => o.status === 'PENDING');
    assert.ok(pending, 'the order exists on the service');
    assert.match(await view.innerText(), new RegExp('#' + pending.id));
    assert.equal(pending.pointsAward, 2500);

    await stack.control(`orders/${encodeURIComponent(pending.orderNo)}/pay`);
    await page.getByText('付款已到账！订阅/资源包已开通 🎉').waitFor();
    // The channel told the dialog: no fallback poll of the order list was needed.
    assert.deepEqual(orderListReads, []);
    await page.screenshot({ path: join(SHOTS, 'recharge-paid.png') });

    // The header follows after the dialog's refresh of the account.
    await page.getByTestId('pack-tag').filter({ hasText: '2,500' }).waitFor();
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await page.getByTestId('balance-tag').innerText(), balanceBefore);

    // The order is in the records, paid, with its points.
    await page.reload();
    await page.getByRole('tab', { name: /充值记录（1）/ }).click();
    const row = page.locator('.ant-table-row').filter({ hasText: '珀币资源包' });
    await row.waitFor();
    const text = await row.innerText();
    assert.match(text, /已支付/);
    assert.match(text, /2,500/);
    assert.match(text, /¥ 90\.00/);
    assert.match(await page.locator('.ant-card').filter({ hasText: '我的订阅' }).innerText(), /资源包余额\s*2,500/);
    await page.screenshot({ path: join(SHOTS, 'recharge-records.png') });
    assert.deepEqual(page.pageErrors, []);
  });

  it('asks for a plan first, and a custom amount below the smallest option is raised to it', async () => {
    const user = await stack.registerUser();
    const page = await stack.newPage();
    await openWithShop(page, user, '/home');
    await page.getByTestId('chip-recharge').click();
    const dialog = page.locator('.ant-modal-content').filter({ hasText: '立即购买' });
    await dialog.getByTestId('plan-card').first().waitFor();
    await dialog.getByRole('button', { name: /立即购买/ }).click();
    await page.getByText('请先选择套餐').waitFor();

    await dialog.getByTestId('plan-card').filter({ hasText: '珀币资源包' }).click();
    const amount = dialog.getByLabel('自定义金额');
    await amount.fill('30');
    await amount.blur();
    await dialog.getByRole('button', { name: /立即购买/ }).click();
    // The field clamps to the smallest option (50), so the order goes through at that amount.
    await dialog.getByTestId('payment-view').getByText('等待支付').waitFor();
    assert.match(await dialog.getByTestId('payment-view').innerText(), /¥ 45\.00/);
  });
});
