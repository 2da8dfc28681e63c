// The video studio's roads to the shop in the real desktop host under Xvfb against the stand-in:
// a picture of the half-finished panel dragged onto a shot becomes that shot's keyframe (read from
// its file on disk), and the ffmpeg field tells the seller why a path was refused.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { base64Of, desktopScreenshots, ffmpegPng, priceIn, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

describe('video studio roads in the desktop host', () => {
  const road = useHostRoad({ seller: 'studio-roads', points: 5000, taskDelayMs: 200 });

  test('the ffmpeg field shows the host\'s refusal, and a half-finished tile dropped on a shot is saved as its keyframe', async () => {
    const host = await road.startHost();
    const page = hostPage(host, { onWaitFailure: () => screenshot('studio-roads-failed.png') });
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '拖放旗舰店');

    // A blue picture lying loose in the half-finished folder, as a seller's earlier keyframe would.
    const massDir = join(shopRoot, '功能图', 'MASS-半成品');
    mkdirSync(massDir, { recursive: true });
    const tileBytes = readFileSync(ffmpegPng(massDir, '蓝色素材.png', { colour: 'blue', size: '320x180' }));

    await host.navigate('app://localhost/media/image-to-video');
    await page.waitText('商品主图');
    await page.recordTexts();

    // The host refuses a path that is no file, in its own words.
    const field = 'input[placeholder="合成功能需要指定ffmpeg路径环境"]';
    // The field first shows where the host finds ffmpeg today; typing before that would be overwritten.
    await waitFor(() => host.run('return document.querySelector(arguments[0])?.value !== ""', [field]), { what: 'the current ffmpeg path' });
    await page.setText(field, '/bad/ffmpeg');
    await page.clickButton('设置环境');
    await page.waitRecorded('ffmpeg 文件不存在: /bad/ffmpeg');
    await screenshot('studio-roads-1-ffmpeg.png');
    assert.ok(!(await page.recorded()).some((t) => t.includes('ffmpeg 路径设置失败')), JSON.stringify(await page.recorded()));

    // A storyboard to drop onto.
    await page.pick('[data-testid="product-card"] input[type=file]', 'cup.png', base64Of(ffmpegPng(road.world.dir, 'cup.png', { colour: 'orange', size: '400x400' })));
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="product-card"] img\').length === 1'), { what: 'the product photo on its card' });
    const press = await waitFor(async () => {
      const b = await page.buttonState('生成分镜');
      return b && !b.disabled && Number.isFinite(priceIn(b.text)) && b.text;
    }, { timeout: 30000, what: 'a priced 生成分镜' });
    assert.ok(press);
    await page.clickButton('生成分镜');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="preview-box"]\').length > 0'), { timeout: 90000, step: 500, what: 'the shots' });
    await waitFor(
      () => host.run('return [...document.querySelectorAll(\'[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]\')].some((t) => t.dataset.name === "蓝色素材.png")'),
      { timeout: 30000, step: 500, what: 'the tile in the half-finished panel' },
    );

    // Drag the tile onto the first shot's box the way the web view would.
    await host.run(`
      const tile = [...document.querySelectorAll('[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]')].find((t) => t.dataset.name === '蓝色素材.png');
      const box = document.querySelector('[data-testid="preview-box"]');
      box.scrollIntoView({ block: 'center' });
      const dt = new DataTransfer();
      const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      fire(tile, 'dragstart');
      fire(box, 'dragenter');
      fire(box, 'dragover');
      fire(box, 'drop');
      fire(tile, 'dragend');
      return true;`);
    await page.waitRecorded('已替换分镜图', { onFailure: () => screenshot('studio-roads-failed.png') });
    await waitFor(
      () => host.run('const img = document.querySelector(\'[data-testid="shot-keyframe"]\'); return !!img && img.complete && img.naturalWidth === 320;'),
      { timeout: 30000, what: 'the dropped picture shown as the first keyframe' },
    );
    await screenshot('studio-roads-2-dropped.png');

    // The shot's keyframe member of its set holds the tile's very bytes.
    const manifests = readdirSync(massDir).filter((n) => n.startsWith('_video_set_') && n.endsWith('.json'));
    assert.equal(manifests.length, 1, manifests.join(', '));
    const manifest = await waitFor(() => {
      const m = JSON.parse(readFileSync(join(massDir, manifests[0]), 'utf8'));
      return m.shots[0]?.statuses?.storyboardImage === 'success' && m;
    }, { what: 'the first shot\'s keyframe recorded in its set' });
    const keyframe = join(massDir, manifest.shots[0].files.storyboardImage);
    assert.ok(existsSync(keyframe), keyframe);
    assert.ok(readFileSync(keyframe).equals(tileBytes), 'the keyframe file is the dropped picture');
    assert.ok(existsSync(join(massDir, '蓝色素材.png')), 'the tile itself stays');
  });
});
