// Task, result, export, model, workflow, status and update pages in headless Chromium against the
// stand-in (browser mode): a JSON batch runs to the end with its thumbnails, a results ZIP lands on
// disk with PNGs of the task's size, a WebP export decodes at the asked size, an alias saved from the
// model table reaches the service while a masked key leaves the stored key alone, a seeded template's
// workflow completes node by node, the status page shows the checks in order and clears a stuck task
// with its refund, and a published installer reaches an ordinary user's update page.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync, mkdtempSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { openWithShop, SHOTS, stack, useAccountStack } from './account_stack.mjs';
import { waitUntil } from './harness.mjs';

useAccountStack();

const tmp = mkdtempSync(join(tmpdir(), 'praven-periphery-'));
const shot = (page, name) => page.screenshot({ path: join(SHOTS, `periphery-${name}.png`), fullPage: true });

const pngSize = (bytes) => ({ width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) });

async function richUser() {
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 50000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  return user;
}

let batchUser;
let batchTaskIds = [];

describe('drawing batch', () => {
  it('a JSON file of three entries becomes a batch that completes with three thumbnails', async () => {
    batchUser = await richUser();
    const entries = [
      { prompt: '白色陶瓷马克杯，浅木纹桌面，清晨侧光', width: 800, height: 800 },
      { prompt: '马克杯盛满拿铁，俯拍45度，暖色咖啡馆', width: 1024, height: 1280, steps: 30 },
      { prompt: '马克杯礼盒套装，纯色背景，居中构图', model: 'nano-banana-1' },
    ];
    const file = join(tmp, 'batch.json');
    writeFileSync(file, JSON.stringify(entries));
    const page = await stack.newPage();
    await openWithShop(page, batchUser, '/batch-tasks');
    await page.getByRole('tab', { name: '提交批量任务' }).click();
    await page.locator('input[type=file][accept=".json"]').setInputFiles(file);
    await page.getByText('成功加载 3 个任务').waitFor();
    await page.getByPlaceholder('例如：618促销主图批量生成').fill('马克杯上新');
    const posted = page.waitForRequest((r) => r.url().endsWith('/api/v1/tasks/submit/batch'));
    await page.getByRole('button', { name: '提交批量任务' }).click();
    const body = JSON.parse((await posted).postData());
    assert.deepEqual(
      body.items.map((i) => [i.prompt, i.width, i.height, i.model, i.steps]),
      [
        [entries[0].prompt, 800, 800, 'nano-banana-2', 20],
        [entries[1].prompt, 1024, 1280, 'nano-banana-2', 30],
        [entries[2].prompt, 800, 800, 'nano-banana-1', 20],
      ],
    );
    await page.getByText('批量任务已提交！共 3 个子任务').waitFor();
    const card = page.getByTestId('batch-card').filter({ hasText: '马克杯上新' });
    await card.getByText('已完成', { exact: true }).waitFor({ timeout: 30000 });
    await card.getByRole('button', { name: '查看详情' }).click();
    await waitUntil('three thumbnails', async () => (await card.locator('[data-testid=batch-task-card] img').count()) === 3);
    await waitUntil('thumbnails loaded', () =>
      card.locator('[data-testid=batch-task-card] img').evaluateAll((imgs) => imgs.every((i) => i.complete && i.naturalWidth > 0)),
    );
    await shot(page, 'batch-detail');
    const batches = JSON.parse(await page.evaluate(() => localStorage.getItem('qz_running_tasks') ?? '[]'));
    assert.equal(batches.filter((t) => String(t.taskNo).startsWith('BATCH-')).length, 1, 'one batch record');
    const login = await stack.login(batchUser);
    const list = await stack.api('GET', '/tasks/list', { token: login.access_token });
    batchTaskIds = list.data.tasks.map((t) => t.id);
    assert.equal(batchTaskIds.length, 3);
    assert.deepEqual(page.pageErrors, []);
  });

  it('a results ZIP downloaded to disk holds PNGs of the task’s size', async () => {
    const login = await stack.login(batchUser);
    const tasks = (await stack.api('GET', '/tasks/list', { token: login.access_token })).data.tasks;
    const task = tasks.find((t) => t.prompt.includes('拿铁'));
    const page = await stack.newPage();
    await openWithShop(page, batchUser, `/results?taskId=${task.id}`);
    await page.getByTestId('result-card').first().waitFor();
    await page.getByRole('button', { name: /下载全部 \(\d+\)/ }).click();
    await page.getByText(/批量下载 \(\d+ 张图片\)/).waitFor();
    await shot(page, 'results-zip-dialog');
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: /下载 ZIP/ }).click();
    const file = join(tmp, 'results.zip');
    await (await download).saveAs(file);
    assert.equal((await download).suggestedFilename(), `task_${task.id}.zip`);
    const zip = await JSZip.loadAsync(readFileSync(file));
    const names = Object.keys(zip.files).filter((n) => !n.endsWith('/'));
    assert.ok(names.length >= 1 && names.every((n) => new RegExp(`^task_${task.id}/image_\\d+\\.png$`).test(n)), names.join(','));
    for (const n of names) {
      const bytes = Buffer.from(await zip.file(n).async('uint8array'));
      assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
      assert.deepEqual(pngSize(bytes), { width: 1024, height: 1280 });
    }
  });

  it('a WebP export at 512×512 decodes at that size', async () => {
    const page = await stack.newPage();
    await openWithShop(page, batchUser, '/export-manager');
    const login = await stack.login(batchUser);
    const task = (await stack.api('GET', '/tasks/list', { token: login.access_token })).data.tasks[0];
    const row = page.locator('.ant-table-row').filter({ hasText: String(task.id) }).first();
    await row.getByRole('button', { name: /导\s*出/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('.ant-select').first().click();
    await page.getByTitle('WebP').click();
    await dialog.getByRole('switch').click();
    await dialog.getByRole('spinbutton').nth(1).fill('512');
    await dialog.getByRole('spinbutton').nth(2).fill('512');
    const posted = page.waitForRequest((r) => r.url().endsWith('/api/v1/exports/create'));
    await dialog.getByRole('button', { name: /开始导出/ }).click();
    const body = JSON.parse((await posted).postData());
    assert.deepEqual([body.format, body.resize, body.resize_width, body.resize_height, body.naming], ['webp', true, 512, 512, '{taskId}_{index}']);
    await page.getByText('导出任务已提交').waitFor();
    await page.getByText('WEBP').first().waitFor();
    await shot(page, 'export-manager');
    const root = join(stack.cloud.dataDir, 'exports');
    const found = [];
    const walk = (d) => readdirSync(d).forEach((n) => (statSync(join(d, n)).isDirectory() ? walk(join(d, n)) : n.endsWith('.webp') && found.push(join(d, n))));
    walk(root);
    assert.ok(found.length >= 1, 'a WebP file was written');
    const b64 = readFileSync(found[0]).toString('base64');
    const size = await page.evaluate(async (data) => {
      const img = new Image();
      img.src = 'data:image/webp;base64,' + data;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, b64);
    assert.deepEqual(size, [512, 512]);
  });
});

describe('model centre', () => {
  it('an alias saved with 保存全部修改 reaches the service, and a masked key leaves the stored key', async () => {
    const admin = await stack.login(stack.admin());
    const token = admin.access_token;
    const models = (await stack.api('GET', '/admin/models', { token })).data.items;
    const model = models.find((m) => m.is_active !== false && (m.model_type === 'drawing' || m.model_type === 'image'));
    await stack.api('PATCH', `/admin/models/${model.id}`, { token, body: { api_key: 'sk-stored-key-0001' } });

    const page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
    await openWithShop(page, stack.admin(), '/model-config');
    const alias = page.getByLabel(`用户显示名称 ${model.id}`);
    await alias.waitFor();
    await alias.fill('店铺主力绘图');
    await page.getByRole('button', { name: /保存全部修改 \(1\)/ }).click();
    await page.getByText('已保存 1 个模型的修改').waitFor();
    await shot(page, 'model-centre-saved');
    const after = (await stack.api('GET', '/admin/models', { token })).data.items.find((m) => m.id === model.id);
    assert.equal(after.alias, '店铺主力绘图');

    const row = page.locator('.ant-table-row').filter({ has: page.getByLabel(`用户显示名称 ${model.id}`) });
    await row.getByRole('button', { name: /^编\s*辑$/ }).click();
    const dialog = page.getByRole('dialog').filter({ hasText: '编辑模型' });
    await dialog.getByRole('tab', { name: 'API 配置' }).click();
    await dialog.getByPlaceholder('输入模型专属 API Key（留空则使用全局配置）').fill('****');
    const patched = page.waitForRequest((r) => r.method() === 'PATCH' && r.url().endsWith(`/admin/models/${model.id}`));
    await dialog.getByRole('button', { name: /^保\s*存$/ }).click();
    assert.ok(!('api_key' in JSON.parse((await patched).postData())), 'no api_key in the patch');
    await page.getByText('更新成功').waitFor();
    const key = await stack.api('GET', `/admin/models/${model.id}/api-key`, { token });
    assert.equal(key.data.api_key, 'sk-stored-key-0001');
    assert.ok(!(await page.evaluate(() => localStorage.getItem('qz_model_config_list_cache') ?? '')).includes('sk-stored-key-0001'));
  });
});

describe('workflow', () => {
  it('a seeded template’s workflow reaches COMPLETED node by node', async () => {
    const user = await richUser();
    const page = await stack.newPage();
    await openWithShop(page, user, '/templates');
    const card = page.getByTestId('template-card').filter({ has: page.getByText('系统', { exact: true }) }).first();
    await card.waitFor();
    await shot(page, 'templates');
    await card.getByRole('button', { name: '使用此模板' }).click();
    await page.getByText('工作流已创建').waitFor();
    await page.getByRole('button', { name: '启动工作流' }).click();
    await page.getByText('工作流已启动').waitFor();
    const nodes = page.getByTestId('workflow-node');
    const count = await nodes.count();
    assert.ok(count >= 2, 'the template has nodes');
    for (let i = 0; i < count; i++) {
      const done = page.getByRole('button', { name: /^完\s*成$/ });
      await done.waitFor();
      await page.getByLabel('节点输出数据').fill(JSON.stringify({ result: `第 ${i + 1} 步完成` }));
      await done.click();
      await waitUntil(`node ${i + 1} done`, async () => (await nodes.nth(i).innerText()).includes('SUCCESS'));
    }
    await page.getByText('COMPLETED').first().waitFor();
    await page.waitForTimeout(800); // the progress bar's own animation
    await shot(page, 'workflow-completed');
  });
});

describe('system status', () => {
  it('shows the checks in order and the cloud health card, and clears a stuck task with its refund', async () => {
    const user = await richUser();
    const login = await stack.login(user);
    const models = (await stack.api('GET', '/admin/models?is_active=true', { token: login.access_token })).data.items;
    const model = models.find((m) => m.model_type === 'drawing' || m.model_type === 'image');
    const balanceOf = async () => (await stack.api('GET', '/auth/me', { token: login.access_token })).data.points.balance;
    const start = await balanceOf();
    const submit = await stack.api('POST', '/tasks/drawing', {
      token: login.access_token,
      body: { taskType: 'drawing', prompt: '夏季新品主图 [[fault:wait]]', model: model.model_name, width: 800, height: 800, count: 1 },
    });
    assert.equal(submit.status, 200, JSON.stringify(submit.data));
    const taskId = submit.data.task_id;
    assert.ok((await balanceOf()) < start, 'the task was charged');
    await stack.control(`tasks/${taskId}/backdate`, { minutes: 45 });

    const page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
    await openWithShop(page, stack.admin(), '/admin/system-status');
    await page.getByTestId('cloud-health').waitFor();
    const order = await page.locator('[data-testid^=check-]').evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')));
    assert.deepEqual(order.slice(0, 9), ['database', 'redis', 'celery', 'async_submitter', 'beat', 'backend', 'memory', 'disk', 'cos_garbage'].map((k) => `check-${k}`));
    const stuck = page.getByTestId('check-stuck_tasks');
    await stuck.getByText('共 1 个任务卡在 PENDING').waitFor();
    await stuck.getByText(String(taskId), { exact: true }).waitFor();
    await shot(page, 'system-status');
    await stuck.getByRole('button', { name: '清理卡住任务' }).click();
    await page.getByText('将 1 个卡在 PENDING 状态超过 30 分钟的任务标记为失败。').waitFor();
    await page.getByRole('button', { name: /^确\s*认$/ }).click();
    await waitUntil('task failed', async () => {
      const t = await stack.api('GET', `/tasks/${taskId}`, { token: login.access_token });
      return t.data.task?.status === 'failed';
    });
    await stuck.getByText('共 0 个任务卡在 PENDING').waitFor({ timeout: 10000 });
    assert.equal(await balanceOf(), start, 'the charge came back');
  });
});

describe('client updates', () => {
  it('1.2.0 published with a small .exe reaches an ordinary user, and the installer deletes', async () => {
    const page = await stack.newPage();
    await openWithShop(page, stack.admin(), '/admin/publish-update');
    const exe = join(tmp, 'AmbercoveSetup-1.2.0.exe');
    writeFileSync(exe, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(4094, 7)]));
    await page.getByPlaceholder('例: 1.0.0').fill('1.2.0');
    await page.getByPlaceholder(/新增批量出图任务/).fill('1. 新增批量出图任务\n2. 修复导出命名');
    await page.locator('input[type=file]').setInputFiles(exe);
    await page.getByRole('button', { name: /发布更新/ }).click();
    await page.getByText('版本 v1.2.0 发布完成').waitFor();
    await page.getByText('云端同步：未配置').waitFor();
    await page.getByText('手动同步到云端').waitFor();
    await page.getByText(/^scp \{安装包路径\} /).waitFor();
    const row = page.locator('.ant-table-row').filter({ hasText: 'AmbercoveSetup-1.2.0.exe' });
    await row.getByText('4.0KB').waitFor();
    await shot(page, 'publish-update');

    const user = await richUser();
    const userPage = await stack.newPage();
    await openWithShop(userPage, user, '/client-update');
    await userPage.getByText('新版本 v1.2.0 发布').waitFor();
    await userPage.getByText('修复导出命名', { exact: false }).waitFor();
    await shot(userPage, 'client-update');
    const login = await stack.login(user);
    const check = await stack.api('GET', '/ambercove/update/check', { token: login.access_token });
    const served = await fetch(check.data.download_url);
    assert.equal(served.status, 200);
    assert.match(served.headers.get('content-disposition') ?? '', /attachment; filename="AmbercoveSetup-1\.2\.0\.exe"/);
    assert.equal((await served.arrayBuffer()).byteLength, 4096);

    const form = new FormData();
    form.append('version', '9.9.9');
    const refusedPublish = await fetch(stack.baseUrl + '/api/v1/ambercove/update/publish', {
      method: 'POST',
      headers: { Authorization: 'Bearer ' + login.access_token },
      body: form,
    });
    assert.equal(refusedPublish.status, 403);
    const refusedRestart = await stack.api('POST', '/system/restart/all', { token: login.access_token });
    assert.equal(refusedRestart.status, 403);

    await row.getByRole('button', { name: /删\s*除/ }).click();
    await page.getByRole('button', { name: /^(确\s*定|OK)$/ }).click();
    await page.getByText('已删除 AmbercoveSetup-1.2.0.exe').waitFor();
    await page.getByText('暂无已发布的安装包').waitFor();
    assert.equal((await fetch(check.data.download_url)).status, 404);
  });
});
