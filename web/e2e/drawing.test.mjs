// The simple workbench pages in headless Chromium against the stand-in (browser mode): each
// does its work without calling the service beyond the frame's own refreshes. Free drawing and
// the drawing engine are driven in the desktop host (drawing_host.test.mjs).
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
