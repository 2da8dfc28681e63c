// The main-image road in the real desktop host under Xvfb against the stand-in: sign in, create
// a shop, upload a product photo, analyse it, generate two strategies at two ratios; every image
// lands once in 功能图/超能主图 as a PNG carrying its prompt and model, shows once in the shop
// gallery panel under the page, and the balance falls by exactly the estimate the button showed.
// A second run left mid-run, reloaded while away and met by a shop folder that cannot be written
// keeps every result pending under the header's notice, and its retry saves each once, charging
// nothing more. A third, cut off by a host killed mid-run into an unwritable folder, is saved
// once with the PNG text of its click after the restart. A fourth, left for the shop list and
// back and then reloaded on the page while it draws, is saved once and shown saved.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { assertRunInView, base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, pngsIn, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** A small real PNG (a blue disc on white) made with ffmpeg, as a product photo. */
const productPhoto = (dir) =>
  ffmpegPng(dir, 'product.png', {
    size: '640x640',
    vf: "geq=r='if(lt(hypot(X-320,Y-320),200),60,255)':g='if(lt(hypot(X-320,Y-320),200),110,255)':b='if(lt(hypot(X-320,Y-320),200),200,255)'",
  });

/**
 * On a signed-in host with a shop: the page with a product photo, analysed, two strategies
 * (selling point, emotion) at two ratios (1:1, 3:4); `shot`, where given, takes the screenshots.
 */
async function readyToGenerate(host, page, dir, shot) {
  // the page, with a product photo
  await host.navigate('app://localhost/ecommerce/main-image');
  await page.waitText('商品上下文');
  await page.pick('[data-testid="product-file-input"]', 'product.png', base64Of(productPhoto(dir)));
  await page.waitText('商品图已载入');
  await shot?.('mainimage-3-photo.png');

  // analysis
  await page.clickButton('一键分析');
  await page.waitText('商品分析完成', 60000);
  await page.waitText('品类: ');
  await shot?.('mainimage-4-analysed.png');

  // two strategies (premium, ctr) and two ratios (1:1, 3:4); the other two of the four chosen at
  // first are taken off (a page that kept an earlier run's choice has them off already)
  for (const key of ['selling_point', 'emotion']) {
    if ((await host.run(`return document.querySelector('[data-testid="strategy-${key}"]').getAttribute('aria-checked')`)) === 'true') await page.click(`[data-testid="strategy-${key}"]`);
  }
  await page.waitText('策略方向（已选 2/18');
  await host.run(
    `const sw = [...document.querySelectorAll('[data-testid="output-column"] button[role="switch"]')].find((b) => b.innerText.includes('尺寸'));
     if (sw.getAttribute('aria-checked') !== 'true') sw.click(); return true;`,
  );
  await page.waitText('批量生成尺寸');
  // Tick 1:1 and 3:4 until both show as chosen: the size list settles just after the switch
  // turns on, and a click that lands before it would be undone.
  await waitFor(
    () =>
      host.run(
        `const want = ['1:1', '3:4'];
         const labels = [...document.querySelectorAll('[data-testid="output-column"] label')];
         let done = true;
         for (const w of want) {
           const l = labels.find((x) => x.innerText.trim() === w);
           if (!l) return false;
           if (!l.querySelector('input').checked) { l.click(); done = false; }
         }
         return done;`,
      ),
    { timeout: 30000, step: 1000, what: 'sizes 1:1 and 3:4 chosen' },
  );
  try {
    await page.waitText('（共 2 × 2 = 4 张）');
  } catch (e) {
    await shot?.('mainimage-5-not-ready.png');
    throw e;
  }
}

describe('main image road in the desktop host', () => {
  const road = useHostRoad({ seller: 'mi', points: 5000, taskDelayMs: 300 });
  let host;
  const balance = () => road.balance();

  /**
   * Makes the page ready (again: a reload of the run before leaves its photo and analysis
   * behind), clicks generate with the service holding the drawings, and waits for the four held.
   */
  async function heldRun(failedShot) {
    const page = hostPage(host, { onWaitFailure: () => screenshot(failedShot) });
    await readyToGenerate(host, page, road.world.dir);
    const folder = join(JSON.parse(await page.storage('qz_current_project')).rootPath, '功能图', '超能主图');
    const earlier = pngsIn(folder);
    const estimate = shownPrice(await host.run('return document.querySelector(\'[data-testid="generate-button"]\').innerText'));
    const before = await balance();
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    await page.click('[data-testid="generate-button"]');
    await waitFor(async () => (await road.held()) === 4, { timeout: 30000, what: 'the four drawings held' }).catch(async (e) => {
      await screenshot(failedShot);
      throw new Error(`${e.message}: held ${await road.held()}; the page reads ${(await page.text()).slice(0, 1500)}`);
    });
    return { page, folder, earlier, estimate, before };
  }

  test('photo in, analysis, two strategies at two ratios out, saved once each with metadata, charged as estimated', async () => {
    host = await road.startHost();
    const page = hostPage(host);
    // sign in
    await page.signIn(road.user);
    await screenshot('mainimage-1-signed-in.png');

    // create a shop
    const shopRoot = await page.createShop(road.shopsDir, '耳机旗舰店');
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);
    await screenshot('mainimage-2-shop.png');

    await readyToGenerate(host, page, road.world.dir, screenshot);
    const buttonText = await host.run('return document.querySelector(\'[data-testid="generate-button"]\').innerText');
    const m = /生成\s*2×2=4\s*张（(\d+)\s*珀币）/.exec(buttonText);
    assert.ok(m, 'the button shows the estimate: ' + buttonText);
    const estimate = Number(m[1]);
    assert.ok(estimate > 0);
    await screenshot('mainimage-5-ready.png');

    const before = await balance();
    // The drawings stay running until the run has been seen in the window.
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    // a double click submits and charges one run
    assert.equal(await page.doubleClick({ selector: '[data-testid="generate-button"]' }), 2, 'both clicks reached the button');
    await page.waitText('已并行提交 4 个任务');
    // The button with its price and the run's count stay in the 1280×800 window while it runs.
    await assertRunInView(page, { buttons: ['生成'], progress: /进行中 4 /, screenshot: () => screenshot('mainimage-5b-running.png') });
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');

    const folder = join(shopRoot, '功能图', '超能主图');
    const pngs = () => pngsIn(folder);
    await waitFor(() => pngs().length >= 4, { timeout: 90000, step: 500, what: 'four saved main images' });
    await sleep(3000); // a second save would show up now
    const files = pngs();
    assert.equal(files.length, 4, 'each image saved once: ' + files.join(', '));
    const prompts = new Set();
    for (const name of files) {
      const bytes = readFileSync(join(folder, name));
      assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
      const meta = pngTexts(bytes);
      assert.match(meta.prompt ?? '', /^professional e-commerce main product image/);
      assert.ok(meta.model, 'model in the metadata of ' + name);
      prompts.add(meta.prompt);
    }
    assert.equal(prompts.size, 2, 'one prompt per strategy');
    await page.waitText('强 CTR-3:4');
    await screenshot('mainimage-6-results.png');

    // the shop gallery under the page lists each saved image once, with its picture loaded
    // through the local file server (tiles load lazily, so the panel is brought into view)
    await host.run(`document.querySelector('[data-testid="gallery-panel"]').scrollIntoView({ block: 'center' }); return true;`);
    const tiles = () =>
      host.run(
        `return [...document.querySelectorAll('[data-testid="gallery-panel"] [data-testid="gallery-tile"]')].map((t) => {
           const img = t.querySelector('img');
           return { name: t.dataset.name, loaded: !!img && img.complete && img.naturalWidth > 0, src: img ? img.currentSrc : '' };
         });`,
      );
    const shown = await waitFor(
      async () => {
        const list = await tiles();
        return files.every((n) => list.some((t) => t.name === n && t.loaded)) && list;
      },
      { timeout: 30000, step: 300, what: 'the four images in the gallery panel' },
    );
    assert.deepEqual(shown.map((t) => t.name).sort(), [...files].sort(), 'each saved image shows once in the gallery');
    for (const t of shown) assert.match(t.src, /^http:\/\/127\.0\.0\.1:\d+\//, 'shown from the local file server: ' + t.src);
    const category = await host.run(`return document.querySelector('[data-testid="gallery-panel"] [data-testid="gallery-category"]')?.innerText ?? ''`);
    assert.match(category, /超能主图/, 'the panel opens on the page\'s own folder');
    await screenshot('mainimage-7-gallery.png');

    const afterBalance = await balance();
    assert.equal(before - afterBalance, estimate, `balance ${before} -> ${afterBalance}, estimate ${estimate}`);

    // "下载" leaves every result as a PNG in the Downloads folder of this home, and the page says
    // so only then; a second round gets free names instead of replacing the first files.
    const downloads = join(road.world.env.HOME, 'Downloads');
    const downloaded = () => (existsSync(downloads) ? readdirSync(downloads).filter((n) => n.endsWith('.png')).sort() : []);
    await page.clickButton('下载');
    await page.waitText('已下载 4 张主图', 60000);
    const first = downloaded();
    assert.equal(first.length, 4, 'four PNGs in Downloads: ' + first.join(', '));
    for (const name of first) {
      assert.match(name, /^main-image-.+-\d+\.png$/);
      assert.equal(readFileSync(join(downloads, name)).subarray(1, 4).toString('latin1'), 'PNG');
    }
    await screenshot('mainimage-8-downloaded.png');
    await page.clickButton('下载');
    await waitFor(() => downloaded().length === 8, { timeout: 60000, step: 300, what: 'the second round of downloads' });
    for (const name of first) assert.ok(downloaded().includes(name.replace(/\.png$/, ' (1).png')), 'free name for ' + name);
  });

  test('left mid-run, reloaded while away, the shop folder unwritable: every paid result kept, saved once when it can be, charged once', async () => {
    const page = hostPage(host);
    const shopRoot = JSON.parse(await page.storage('qz_current_project')).rootPath;
    const folder = join(shopRoot, '功能图', '超能主图');
    const earlier = pngsIn(folder);
    const buttonText = await host.run('return document.querySelector(\'[data-testid="generate-button"]\').innerText');
    const estimate = Number(/（(\d+)\s*珀币）/.exec(buttonText)?.[1]);
    assert.ok(estimate > 0, 'the button shows the estimate: ' + buttonText);
    const before = await balance();

    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    await page.click('[data-testid="generate-button"]');
    await page.waitText('已并行提交 4 个任务');
    // The seller goes to another page while the four draw, and the shop folder cannot be written
    // (a file stands where the folder was); then the window is reloaded there.
    await host.navigate('app://localhost/ecommerce/main-poster');
    renameSync(folder, folder + '.away');
    writeFileSync(folder, '');
    try {
      await host.run('location.reload(); return true;');
      assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
      await page.waitText('4 个已付费结果待保存：写入文件失败', 90000);
      assert.ok(await page.buttonState('重试'), 'the notice offers 重试');
      assert.deepEqual(pngsIn(folder + '.away'), earlier, 'nothing written while the folder is gone');
      await screenshot('mainimage-9-pending.png');
    } finally {
      unlinkSync(folder);
      renameSync(folder + '.away', folder);
    }
    // 重试 now, unless the next poll cycle's retry was quicker.
    await page.clickButton('重试').catch(() => {});
    await waitFor(() => pngsIn(folder).length >= earlier.length + 4, { timeout: 60000, step: 500, what: 'the four results saved after the retry' });
    await sleep(6000); // a poll cycle's retry would write a second copy now
    const added = pngsIn(folder).filter((n) => !earlier.includes(n));
    assert.equal(added.length, 4, 'each result saved once: ' + added.join(', '));
    for (const name of added) assert.match(pngTexts(readFileSync(join(folder, name))).prompt ?? '', /^professional e-commerce main product image/);
    assert.ok(!(await page.text()).includes('个已付费结果待保存'), 'the notice is gone');
    assert.equal(before - (await balance()), estimate, 'charged once, as estimated');

    // Back on the page, the four show as saved.
    await host.navigate('app://localhost/ecommerce/main-image');
    await page.waitText('强 CTR-3:4');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="result-thumb"] .anticon-check-circle\').length'), { timeout: 30000, what: 'saved marks on the cards' });
    assert.equal(await host.run('return document.querySelectorAll(\'[data-testid="result-unsaved"]\').length'), 0);
    await screenshot('mainimage-10-saved.png');
  });

  test('host killed mid-run, the shop folder unwritable: every paid result kept, saved once with the PNG text of the click when it can be, charged once', async () => {
    const held = await heldRun('mainimage-restart-failed.png');
    let page = held.page;
    const { folder, earlier, estimate, before } = held;
    const unblock = blockFolder(folder);
    host = await road.restartHost(host);
    page = hostPage(host, { onWaitFailure: () => screenshot('mainimage-restart-failed.png') });
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await pendingUntilWritable(page, 4, unblock, { screenshot: () => screenshot('mainimage-11-pending-after-restart.png') });

    const saved = await savedOnce(folder, earlier, 4);
    for (const { name, meta } of saved) {
      assert.match(meta.prompt ?? '', /^professional e-commerce main product image/, 'the prompt in ' + name);
      assert.ok(meta.model && !/^\d+$/.test(meta.model), 'the model by its name in ' + name + ': ' + meta.model);
    }
    assert.equal(new Set(saved.map((f) => f.meta.prompt)).size, 2, 'one prompt per strategy, as at the click');
    assert.equal(before - (await balance()), estimate, 'charged once, as estimated');
  });

  test('left for the shop list mid-run and back, then F5 on the page while the drawings are held: each saved once with its PNG text, shown saved, charged as shown', async () => {
    const { page, folder, earlier, estimate, before } = await heldRun('mainimage-f5-failed.png');
    await goToMenu(host, '店铺列表');
    await page.waitText('耳机旗舰店');
    await goToMenu(host, '超能主图', '电商快捷');
    await page.waitText('商品上下文');
    await screenshot('mainimage-12-back.png');
    await host.run('location.reload(); return true;');
    await page.waitText('商品上下文', 60000);
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');

    const saved = await savedOnce(folder, earlier, 4);
    for (const { name, meta } of saved) assert.match(meta.prompt ?? '', /^professional e-commerce main product image/, 'the prompt in ' + name);
    assert.equal(new Set(saved.map((f) => f.meta.prompt)).size, 2, 'one prompt per strategy, as at the click');
    assert.equal(before - (await balance()), estimate, 'charged once, as shown');
    await waitFor(async () => (await host.run('return document.querySelectorAll(\'[data-testid="result-thumb"] .anticon-check-circle\').length')) >= 4, { timeout: 30000, what: 'saved marks on the four cards' });
    assert.equal(await host.run('return document.querySelectorAll(\'[data-testid="result-unsaved"]\').length'), 0, 'no card shown unsaved');
    await screenshot('mainimage-13-after-f5.png');
  });
});
