// The studio's keyframes in the real desktop host under Xvfb against the stand-in, while the
// seller walks away: the run is started, the seller opens the shop list and comes back while the
// stand-in holds the drawings, then reloads the window (F5) with one still drawing. Every
// keyframe is drawn once, saved once into its video set and shown once, and the balance falls
// by exactly the price the button showed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { SHOTS, assertRunInView, base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, priceIn, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** The studio's helpers on the host `at` holds now (a restart gives a new one). */
function studio(at, road, setFolder) {
  const keyframes = () => (existsSync(setFolder) ? readdirSync(setFolder).filter((n) => n.endsWith('关键帧.png') || /关键帧-\d+\.png$/.test(n)) : []);
  const held = () => road.held();
  const drawings = async () => JSON.parse((await at.page.storage('qz_running_tasks')) || '[]').filter((t) => t.page === 'image-to-video' && t.taskType === 'drawing');
  const statuses = () => at.host.run('return [...document.querySelectorAll("[data-status]")].map((e) => e.dataset.status)');
  const hold = (on) => road.control('hold', { on }); // off also releases what it holds
  const release = () => road.control('release', {});
  /** Every keyframe picture of the table has loaded and shows pixels. */
  const picturesShown = (n) =>
    waitFor(() => at.host.run('const imgs = [...document.querySelectorAll(\'[data-testid="shot-keyframe"]\')]; return imgs.length === arguments[0] && imgs.every((i) => i.complete && i.naturalWidth > 0);', [n]), {
      timeout: 30000,
      what: `${n} keyframe pictures loaded`,
    });
  const goTo = (label, group) => goToMenu(at.host, label, group);
  const pricedButton = (label) =>
    waitFor(async () => {
      const b = await at.page.buttonState(label);
      return b && !b.disabled && Number.isFinite(priceIn(b.text)) && b.text;
    }, { timeout: 30000, what: `a priced, enabled ${label}` });
  /** A product photo, 30 s in all and 生成分镜: three shots, their keyframes still to draw. */
  async function storyboard() {
    await at.host.navigate('app://localhost/media/image-to-video');
    await at.page.waitText('商品主图');
    const photo = ffmpegPng(road.world.dir, 'cup.png', { colour: 'orange', size: '640x640' });
    await at.page.pick('[data-testid="product-card"] input[type=file]', 'cup.png', base64Of(photo));
    await waitFor(() => at.host.run('return document.querySelectorAll(\'[data-testid="product-card"] img\').length === 1'), { what: 'the product photo on its card' });
    await at.page.typeInto('input[aria-label="分镜总时长(秒)"]', '\uE003\uE003\uE003\uE00330');
    await waitFor(() => at.host.run('return document.querySelector(\'input[aria-label="分镜总时长(秒)"]\').value === "30"'), { what: 'total length 30' });
    await pricedButton('生成分镜');
    await at.page.clickButton('生成分镜');
    await waitFor(async () => (await statuses()).length === 3, { timeout: 90000, step: 500, what: 'three shots' });
  }
  return { keyframes, held, drawings, statuses, hold, release, picturesShown, goTo, pricedButton, storyboard };
}

describe('studio keyframes while the seller is elsewhere, in the desktop host', () => {
  const road = useHostRoad({ seller: 'filmback', points: 5000, taskDelayMs: 200 });

  test('left for the shop list and back while they draw, then F5: each keyframe drawn, saved and shown once, charged as shown', async () => {
    const host = await road.startHost();
    const page = hostPage(host, { onWaitFailure: () => screenshot('film-return-failed.png') });
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '杯具旗舰店');
    const setFolder = join(shopRoot, '功能图', 'MASS-半成品');
    const at = { host, page };
    const { keyframes, held, drawings, statuses, hold, release, picturesShown, goTo, pricedButton, storyboard } = studio(at, road, setFolder);
    await storyboard();

    // Every drawing that starts stays running until the test lets it finish.
    assert.ok((await hold(true)).ok, 'hold switched on');
    const before = await road.balance();
    const price = priceIn(await pricedButton('绘制选中的关键帧'));
    await page.clickButton('绘制选中的关键帧');
    await waitFor(async () => (await held()) === 1, { timeout: 30000, what: 'the first keyframe drawing held' });
    // The studio's buttons with their prices and the running step stay in the 1280×800 window.
    await assertRunInView(page, { buttons: ['绘制选中的关键帧', '生成选中视频'], progress: /正在绘制关键帧/, screenshot: () => screenshot('film-return-1-drawing.png') });

    // Off to the shop list while the first two keyframes finish.
    await goTo('店铺列表');
    await page.waitText('杯具旗舰店');
    for (const n of [2, 3]) {
      await release();
      await waitFor(async () => (await drawings()).length === n && (await held()) === 1, { timeout: 60000, step: 300, what: `keyframe drawing ${n} held` });
    }
    await waitFor(() => keyframes().length === 2, { timeout: 30000, what: 'two keyframes saved while away' });
    await screenshot('film-return-2-shop-list.png');

    // Back: the two keyframes drawn meanwhile are shown, the third is still drawing.
    await goTo('商品视频', '电商快捷');
    await waitFor(async () => (await statuses()).join() === 'storyboard_done,storyboard_done,storyboard_generating', { timeout: 30000, what: 'two keyframes shown, the third drawing' });
    await picturesShown(2);
    assert.ok(await host.run('return [...document.querySelectorAll("button")].some((b) => b.innerText.includes("绘制选中的关键帧") && b.className.includes("ant-btn-loading"))'), 'the run still shown busy');
    await screenshot('film-return-3-back.png');

    // F5 while the third is drawing; it finishes after the reload.
    await host.run('location.reload(); return true;');
    await page.waitText('商品主图', 60000);
    assert.ok((await hold(false)).ok, 'hold switched off');
    await release();
    await waitFor(() => keyframes().length === 3, { timeout: 60000, step: 300, what: 'the third keyframe saved after the reload' });
    const manifestName = readdirSync(setFolder).find((n) => n.startsWith('_video_set_'));
    await waitFor(() => JSON.parse(readFileSync(join(setFolder, manifestName), 'utf8')).shots.every((s) => s.statuses.storyboardImage === 'success'), { timeout: 30000, what: 'every keyframe recorded in the set' });

    // Saved once each, under the set's own member names, and nowhere else in the shop.
    const manifest = JSON.parse(readFileSync(join(setFolder, manifestName), 'utf8'));
    assert.deepEqual(keyframes().sort(), manifest.shots.map((s) => s.files.storyboardImage).sort());
    const pngsElsewhere = readdirSync(join(shopRoot, '功能图'), { recursive: true }).filter((n) => String(n).endsWith('.png') && !String(n).startsWith('MASS-半成品'));
    assert.deepEqual(pngsElsewhere, []);

    // Shown once each: the set loaded back from the half-finished panel has three keyframes (the
    // panel comes after the studio's first paint).
    await waitFor(() => host.run(`const p = document.querySelector('[data-testid="mass-gallery-panel"]'); p?.scrollIntoView({ block: 'start' }); return !!p;`), { timeout: 30000, what: 'the half-finished panel' });
    await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]\')'), { timeout: 30000, what: 'the set in the half-finished panel' });
    await page.menu('[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]', '加载视频套装到编辑区');
    await waitFor(async () => (await statuses()).length === 3, { timeout: 30000, what: 'the loaded set' });
    await picturesShown(3);
    await host.run(`document.querySelector('[data-testid="preview-box"]').scrollIntoView({ block: 'center' }); return true;`);
    await screenshot('film-return-4-after-f5.png');
    // The web view's own picture as well: it is painted for the driver, where the desktop one can
    // lag behind the decoding of the pictures.
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, 'film-return-5-view.png'), Buffer.from(await host.call('GET', `/session/${host.id}/screenshot`), 'base64'));

    // Drawn once each and charged as the button said.
    const drawn = await drawings();
    assert.equal(drawn.length, 3, JSON.stringify(drawn.map((t) => t.id)));
    assert.ok(drawn.every((t) => t.status === 'success' && t.resultData?.savedPaths?.length === 1 && t.shownByPage), JSON.stringify(drawn.map((t) => [t.id, t.status, t.resultData?.savedPaths])));
    const after = await road.balance();
    assert.equal(before - after, price, `balance ${before} -> ${after}, button ${price}`);
  });

});

/**
 * A studio with its storyboard in a new shop, the first of its three keyframe drawings held at the
 * service, the set's folder made unwritable.
 */
async function keyframesHeldUnwritable(road, failedShot) {
  const host = await road.startHost();
  const at = { host, page: hostPage(host, { onWaitFailure: () => screenshot(failedShot) }) };
  await at.page.signIn(road.user);
  const shopRoot = await at.page.createShop(road.shopsDir, '杯具旗舰店');
  const setFolder = join(shopRoot, '功能图', 'MASS-半成品');
  const kit = studio(at, road, setFolder);
  await kit.storyboard();

  assert.ok((await kit.hold(true)).ok, 'hold switched on');
  const before = await road.balance();
  const price = priceIn(await kit.pricedButton('绘制选中的关键帧'));
  await at.page.clickButton('绘制选中的关键帧');
  await waitFor(async () => (await kit.held()) === 1, { timeout: 30000, what: 'the first keyframe drawing held' });
  return { ...kit, at, setFolder, before, price, unblock: blockFolder(setFolder) };
}

/** The three keyframes saved, each once under its member name and recorded in the set file, a poll cycle later. */
async function keyframesSavedOnce(setFolder, keyframes) {
  await waitFor(() => keyframes().length === 3, { timeout: 60000, step: 300, what: 'three keyframes saved' });
  const manifestName = readdirSync(setFolder).find((n) => n.startsWith('_video_set_'));
  assert.ok(manifestName, 'the video set file is there');
  await waitFor(() => JSON.parse(readFileSync(join(setFolder, manifestName), 'utf8')).shots.every((s) => s.statuses.storyboardImage === 'success'), { timeout: 30000, what: 'every keyframe recorded in the set' });
  await new Promise((r) => setTimeout(r, 6000)); // a poll cycle's retry would write a second copy now
  const manifest = JSON.parse(readFileSync(join(setFolder, manifestName), 'utf8'));
  assert.equal(manifest.shots.length, 3, 'the set file whole');
  assert.deepEqual(keyframes().sort(), manifest.shots.map((s) => s.files.storyboardImage).sort(), 'each keyframe saved once, under its member name');
  return manifest;
}

describe('studio keyframes through a host crash while the shop folder cannot be written, in the desktop host', () => {
  const road = useHostRoad({ seller: 'filmcrash', points: 5000, taskDelayMs: 200 });

  test('killed with the last keyframe drawing, the folder unwritable: every keyframe saved once into its video set, charged as shown', async () => {
    const { at, setFolder, keyframes, held, drawings, hold, release, before, price, unblock } = await keyframesHeldUnwritable(road, 'film-crash-failed.png');
    // The first two finish into the unwritable folder; the studio goes on to the next each time.
    for (const n of [2, 3]) {
      await release();
      await waitFor(async () => (await drawings()).length === n && (await held()) === 1, { timeout: 60000, step: 300, what: `keyframe drawing ${n} held` });
    }
    at.host = await road.restartHost(at.host);
    at.page = hostPage(at.host, { onWaitFailure: () => screenshot('film-crash-failed.png') });
    assert.ok((await hold(false)).ok, 'hold switched off, the last drawing let go');
    await pendingUntilWritable(at.page, 3, unblock, { screenshot: () => screenshot('film-crash-1-pending.png') });

    await keyframesSavedOnce(setFolder, keyframes);
    const drawn = await drawings();
    assert.equal(drawn.length, 3, 'three drawings: ' + JSON.stringify(drawn.map((t) => t.id)));
    for (const name of keyframes()) {
      const meta = pngTexts(readFileSync(join(setFolder, name)));
      const task = drawn.find((t) => t.resultData?.savedPaths?.some((p) => p.endsWith(name)));
      assert.ok(task, 'a drawing saved as ' + name);
      assert.equal(meta.prompt, task.prompt, 'the PNG text of ' + name);
      assert.ok(meta.model && !/^\d+$/.test(meta.model), 'the model by its name in ' + name + ': ' + meta.model);
    }
    assert.equal(before - (await road.balance()), price, 'charged once, as the button showed');
  });
});

describe('studio keyframes while the shop folder cannot be written for a while, in the desktop host', () => {
  const road = useHostRoad({ seller: 'filmblock', points: 5000, taskDelayMs: 200 });

  test('the folder unwritable while they draw, no restart: every keyframe kept with its notice and 重试, saved once into its video set when it can be, charged as shown', async () => {
    const { at, keyframes, drawings, hold, setFolder, before, price, unblock } = await keyframesHeldUnwritable(road, 'film-blocked-failed.png');
    assert.ok((await hold(false)).ok, 'hold switched off');
    await pendingUntilWritable(at.page, 3, unblock, { screenshot: () => screenshot('film-blocked-1-pending.png') });

    await keyframesSavedOnce(setFolder, keyframes);
    assert.equal((await drawings()).length, 3, 'three drawings, none submitted again');
    assert.equal(before - (await road.balance()), price, 'charged once, as the button showed');
  });
});
