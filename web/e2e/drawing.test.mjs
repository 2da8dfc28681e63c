// The drawing road in headless Chromium against the stand-in (browser mode): the simple
// workbench pages do their work without calling the service beyond the frame's own refreshes;
// free drawing with two assets and "@1" sends three variations whose prompts name the uploaded
// address and shows the three results; the drawing engine sends three sizes as one batch call
// of three items, each drawn at its own size.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWithShop, SHOTS, stack, useAccountStack } from './account_stack.mjs';

useAccountStack();

const tmp = mkdtempSync(join(tmpdir(), 'praven-drawing-'));
const shot = (page, name) => page.screenshot({ path: join(SHOTS, `drawing-${name}.png`), fullPage: true });

function photo(name, colour) {
  const file = join(tmp, name);
  const r = spawnSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=320x240`, '-frames:v', '1', file]);
  if (r.status !== 0) throw new Error('ffmpeg could not make the photo: ' + r.stderr);
  return file;
}

async function richUser() {
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 50000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  return user;
}

/** Service calls the page makes while `act` runs, the frame's periodic reads left out. */
async function serviceCallsDuring(page, act) {
  const seen = [];
  const record = (req) => {
    const url = new URL(req.url());
    if (!url.pathname.startsWith('/api/v1/')) return;
    seen.push(`${req.method()} ${url.pathname}`);
  };
  page.on('request', record);
  try {
    await act();
  } finally {
    page.off('request', record);
  }
  return seen;
}

// Reads the frame repeats on its own (status chip, account, tasks, notices); none is a page's work.
const FRAME_READS = /^GET \/api\/v1\/(auth\/me|system\/status|tasks\/list|tasks\/batch-poll|announcements|points|subscription|models|task-types|config|feature|admin\/function-entries)/;

describe('simple workbench pages', () => {
  it('crop, colour, compare, text-to-image, image-to-image and wardrobe work without the service', async () => {
    const user = await richUser();
    const page = await stack.newPage();
    const red = photo('red.png', 'red');
    await openWithShop(page, user, '/ecommerce/crop');
    const steps = [
      ['/ecommerce/crop', '画面裁剪', async () => {
        await page.getByTestId('crop-file').setInputFiles(red);
        await page.getByText('图片上传成功').first().waitFor();
        await page.getByRole('button', { name: '裁剪图片' }).click();
        await page.getByText('裁剪完成！').waitFor({ timeout: 15000 });
      }],
      ['/ecommerce/color-adjust', '智能调色', async () => {
        await page.getByTestId('color-file').setInputFiles(red);
        await page.getByText('图片上传成功').first().waitFor();
        await page.getByRole('button', { name: '应用调色' }).click();
        await page.getByText('调色完成！').waitFor({ timeout: 15000 });
      }],
      ['/ecommerce/compare', '对比图', async () => {
        await page.getByTestId('slot-before').setInputFiles(red);
        await page.getByText('处理前 图片上传成功').waitFor();
        await page.getByRole('button', { name: '生成对比图' }).click();
        await page.getByText('对比图生成成功！').waitFor({ timeout: 15000 });
      }],
      ['/ecommerce/text-to-image', '文生图', async () => {
        await page.getByLabel('提示词', { exact: true }).fill('白色陶瓷杯，原木桌面，清晨侧光');
        await page.getByRole('button', { name: '生成图片' }).click();
        await page.getByText('图片生成成功！').waitFor({ timeout: 15000 });
        await page.waitForFunction(() => [...document.images].some((i) => i.alt === '生成结果' && i.complete && i.naturalWidth === 1024));
      }],
      ['/ecommerce/image-to-image', '图生图', async () => {
        await page.getByTestId('i2i-original').setInputFiles(red);
        await page.getByText('图片上传成功').first().waitFor();
        await page.getByRole('button', { name: '强化生成' }).click();
        await page.getByText('图片强化成功！').waitFor({ timeout: 15000 });
      }],
      ['/ecommerce/wardrobe-library', '服饰库', async () => {
        await page.getByPlaceholder('搜索服饰名称').fill('t恤');
        await page.waitForFunction(() => document.querySelectorAll('[data-testid=wardrobe-item]').length === 1);
        await page.getByTestId('wardrobe-item').click();
        await page.getByText('已选择：夏季T恤-01').waitFor();
      }],
    ];
    for (const [path, title, act] of steps) {
      await page.goto(stack.baseUrl + path);
      await page.getByRole('heading', { name: title }).waitFor();
      const calls = await serviceCallsDuring(page, act);
      assert.deepEqual(calls.filter((c) => !FRAME_READS.test(c)), [], `${path} called the service`);
      if (path.endsWith('text-to-image')) await shot(page, 'text-to-image');
    }
    await page.close();
  });
});

describe('free drawing', () => {
  it('three variations name the uploaded first asset and all three results are shown', async () => {
    const user = await richUser();
    const page = await stack.newPage();
    await openWithShop(page, user, '/all-power-drawing');
    await page.getByTestId('asset-input').setInputFiles([photo('a.png', 'blue'), photo('b.png', 'green')]);
    await page.waitForFunction(() => document.querySelectorAll('[data-testid=asset-strip] img').length === 2, null, { timeout: 30000 });
    await page.getByLabel('原始提示词').fill('参考 @1 的配色，画一只陶瓷杯');
    await page.getByLabel('数量').fill('3');
    await page.getByLabel('数量').blur();
    const button = page.getByRole('button', { name: /提交绘图（\d+ 珀币）/ });
    await page.waitForFunction(() => /提交绘图（\d+ 珀币）/.test(document.body.innerText));
    const shown = Number(/提交绘图（(\d+) 珀币）/.exec(await button.innerText())[1]);
    const balanceOf = async () => {
      const me = await stack.api('GET', '/auth/me', { token: (await stack.login(user)).access_token });
      return Number(me.data?.points?.balance ?? me.data?.points_balance);
    };
    const before = await balanceOf();
    await button.click();
    await page.getByText('已并行提交 3 个任务，单张完成即自动显示').waitFor({ timeout: 30000 });
    await page.waitForFunction(() => /\d+ \/ 3/.test(document.body.innerText), null, { timeout: 60000 });
    await shot(page, 'free-drawing');

    const token = (await stack.login(user)).access_token;
    const list = (await stack.api('GET', '/tasks/list', { token })).data;
    const tasks = (list.tasks ?? list.items ?? list).filter((t) => String(t.prompt ?? '').includes('陶瓷杯'));
    assert.equal(tasks.length, 3);
    for (const t of tasks) assert.match(t.prompt, /参考 \[ref:http[^\]]+\] 的配色/, 'the prompt names the uploaded address');
    assert.deepEqual(tasks.map((t) => /\(variation (\d)\)/.exec(t.prompt)[1]).sort(), ['1', '2', '3']);
    assert.equal(before - (await balanceOf()), shown, 'charged what the button showed');
    await page.close();
  });
});

describe('drawing engine', () => {
  it('three sizes go out as one batch call of three items and come back at their sizes', async () => {
    const page = await stack.newPage();
    const admin = stack.admin();
    await stack.control('points', { username: 'admin', balance: 50000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
    await openWithShop(page, admin, '/drawing-engine');
    await page.getByRole('heading', { name: /绘图引擎/ }).waitFor();
    await page.getByLabel('原始提示词').fill('白色陶瓷杯，木桌，侧光');
    await page.getByLabel('批量模式').click();
    for (const label of ['16:9 2K', '4:3 1K', '1:1 1K']) await page.getByLabel(label).check();
    await page.getByLabel('1:1 2K').uncheck();
    const posted = page.waitForRequest((r) => r.url().endsWith('/api/v1/tasks/submit/batch'));
    await page.getByRole('button', { name: /批量生成 \(3\)/ }).click();
    const body = JSON.parse((await posted).postData());
    assert.equal(body.batch_name, '批量绘图 3尺寸');
    assert.deepEqual(body.items.map((i) => `${i.width}x${i.height}`).sort(), ['1024x1024', '1024x768', '3840x2160']);
    await page.getByText('批量任务已提交，共 3 个任务').waitFor({ timeout: 30000 });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid=engine-result] img').length === 3, null, { timeout: 60000 });
    const sizes = await page.$$eval('[data-testid=engine-result] img', (imgs) => Promise.all(imgs.map((i) => (i.complete ? i : new Promise((r) => (i.onload = () => r(i))))).map(async (p) => { const i = await p; return `${i.naturalWidth}x${i.naturalHeight}`; })));
    assert.deepEqual(sizes.sort(), ['1024x1024', '1024x768', '3840x2160']);
    await shot(page, 'engine-batch');
    await page.close();
  });
});
