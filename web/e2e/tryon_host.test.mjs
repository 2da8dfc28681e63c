// The try-on road in the real desktop host under Xvfb against the stand-in: two products on two
// model photos (analysis, then pictures saved with their try-on keys and charged as estimated),
// a folder batch picked through the native folder chooser (run in full, then stopped by the
// balance), the model library (four models saved with their age group, one copied to the
// materials library), and a folder batch cut off by a host killed mid-run with the shop folder
// unwritable: each picture saved once when it can be, charged once.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { answerFolderChooser, base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, pngsIn, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots({ settleMs: 300 });

/** Runs a scenario; when it fails, the screen is kept for whoever reads the failure. */
async function shotOnFailure(name, fn) {
  try {
    await fn();
  } catch (e) {
    await screenshot(name);
    throw e;
  }
}

const photo = (dir, name, colour, size = '320x400') => ffmpegPng(dir, name, { colour, size });

const COLOURS = ['red', 'orange', 'yellow', 'green', 'cyan', 'blue', 'purple', 'pink', 'brown', 'gray', 'white', 'black'];

/** Tiles the page's own gallery panel lists (it must follow the saves by itself). */
const GALLERY_TILES = `return document.querySelectorAll('[data-testid="gallery-panel"] [data-testid="gallery-tile"]').length`;

describe('try-on road in the desktop host', () => {
  const road = useHostRoad({ seller: 'tryon', points: 5000, taskDelayMs: 300 });
  let host;
  let page;
  let shopRoot;
  const setBalance = (balance) => road.setPoints(balance);

  /**
   * The try-on page in folder batch mode on one model photo, the folder `source` picked through the
   * folder chooser: waits for the scan's message `scanned` and a draft row per name in `names`.
   */
  const openFolderBatch = async (source, names, scanned) => {
    await host.navigate('app://localhost/ecommerce/model-tryon');
    await page.waitText('展示方式');
    await page.recordTexts();
    const waitToast = (fragment, timeout = 30000) => page.waitRecorded(fragment, { timeout });
    await host.run('document.querySelector(\'[data-testid="tryon-reset"]\').click(); return true;');
    await waitToast('页面已重置');
    await host.run(`[...document.querySelectorAll('.ant-radio-button-wrapper')].find((x) => x.innerText.trim() === '多商品').click(); return true;`);
    await page.waitText('多商品：多件不同商品由同 1 位模特逐个展示');
    await page.pick('[data-testid="tryon-models"] input[type="file"]', 'model-c.png', base64Of(photo(road.world.dir, 'model-c.png', 'purple', '64x80')));
    await waitFor(async () => (await host.run(`return document.querySelectorAll('[data-testid="tryon-models"] [data-testid="image-grid-tile"]').length`)) === 1, { timeout: 30000, what: 'the model photo tile' });
    await host.run('document.querySelector(\'[data-testid="tryon-folder-switch"]\').click(); return true;');
    await page.waitText('文件夹批量模式：请选择包含商品图片的文件夹');

    await host.run('document.querySelector(\'[data-testid="tryon-folder-browse"]\').click(); return true;');
    await answerFolderChooser(road.world.env, source, () => screenshot('tryon-3-chooser.png'));
    await waitToast(scanned);
    const drafts = await waitFor(async () => {
      const rows = await thumbs();
      return rows.length === names.length && rows.every((r) => r.ok && r.status === 'draft') && rows;
    }, { timeout: 60000, what: `${names.length} draft rows with their thumbnails` });
    assert.deepEqual(drafts.map((r) => r.title), names);
    assert.equal(await host.run('return document.querySelector(\'[data-testid="tryon-folder-path"]\').value'), source);
  };
  const thumbs = () => host.run(`return [...document.querySelectorAll('[data-testid="tryon-batch-row"]')].map((r) => { const i = r.querySelector('img'); return { title: r.querySelector('span')?.innerText.trim(), status: r.dataset.status, ok: !!i && i.complete && i.naturalWidth > 0 }; })`);
  /** Starts the batch of `count` through its confirmation; answers the price per picture it showed. */
  const start = async (count) => {
    await page.clickButton(`批量提交${count}张`);
    const line = await waitFor(async () => {
      const t = await host.run(`return [...document.querySelectorAll('.ant-modal-wrap')].filter((w) => w.style.display !== 'none').map((w) => w.innerText).join(' ')`);
      return t.includes(`批量提交 ${count} 张商品图`) && t.includes('预计消耗') && t;
    }, { what: 'the batch confirmation' });
    const perPicture = shownPrice(line, /（(\d+)珀币\/张×\d+张）/);
    await page.clickButton('开始批量');
    return perPicture;
  };
  const balance = () => road.balance();

  before(async () => {
    host = await road.startHost();
    page = hostPage(host);
    await page.signIn(road.user);
    shopRoot = await page.createShop(road.shopsDir, '女装旗舰店');
  });

  test('two products on two model photos: analysed, drawn one after the other, saved with the try-on keys', async () => {
    await host.navigate('app://localhost/ecommerce/model-tryon');
    await page.waitText('展示方式');
    for (const [grid, name, colour, count] of [
      ['tryon-products', 'dress-front.png', 'red', 1],
      ['tryon-products', 'dress-back.png', 'orange', 2],
      ['tryon-models', 'model-a.png', 'blue', 1],
      ['tryon-models', 'model-b.png', 'green', 2],
    ]) {
      await page.pick(`[data-testid="${grid}"] input[type="file"]`, name, base64Of(photo(road.world.dir, name, colour)));
      await waitFor(async () => (await host.run(`return document.querySelectorAll('[data-testid="${grid}"] [data-testid="image-grid-tile"]').length`)) === count, { timeout: 30000, what: `${count} tiles in ${grid}` });
    }
    await page.waitText('2/8');
    await page.waitText('2/20');
    const startBalance = await balance();
    const analysisCost = shownPrice(await page.buttonText('图片分析'), /图片分析（(\d+)珀币）/);
    await page.clickButton('图片分析');
    await page.waitText('图片分析完成', 60000);
    const box = await waitFor(async () => {
      const v = await host.run(`return document.querySelector('[data-testid="tryon-prompt"]')?.value ?? ''`);
      return v.includes('【创意情景策略】情景1：') && v;
    }, { what: 'the analysis in the prompt box' });
    assert.match(box, /^【商品保真】/);
    await screenshot('tryon-1-analysed.png');

    const drawCost = shownPrice(await page.buttonText('生成展示图'), /生成展示图（2张\/(\d+)珀币）/);
    await page.clickButton('生成展示图');
    await page.waitText('已提交 2 个绘图任务');
    const folder = join(shopRoot, '功能图', '模特与展示');
    await waitFor(() => pngsIn(folder).length >= 2, { timeout: 90000, step: 500, what: 'two saved try-on pictures' });
    await sleep(2000); // a second save would show up now
    const files = pngsIn(folder);
    assert.equal(files.length, 2, 'each picture saved once: ' + files.join(', '));
    const metas = files.map((n) => pngTexts(readFileSync(join(folder, n))));
    for (const m of metas) {
      assert.equal(m.taskType, 'model_tryon');
      assert.equal(m.pairing_mode, 'standard');
      assert.equal(m.scene_index, '0');
      assert.equal(m.product_images.split(',').length, 2);
      assert.ok(m.model_image && m.prompt.includes('【图片顺序说明 — 最高优先级】'), 'model photo and prompt in ' + JSON.stringify(Object.keys(m)));
    }
    assert.deepEqual(metas.map((m) => m.model_index).sort(), ['0', '1']);
    // one after the other: the records of the two drawings were made in turn
    const records = JSON.parse((await host.run("return localStorage.getItem('qz_running_tasks')")) ?? '[]').filter((t) => t.taskType === 'model_tryon');
    assert.equal(records.length, 2);
    assert.ok(records.every((t) => t.taskNo === 'TRY-' + t.id), JSON.stringify(records.map((t) => t.taskNo)));
    assert.ok(records[0].submittedAt < records[1].submittedAt);
    const cards = await waitFor(
      async () => {
        const c = await host.run(`return [...document.querySelectorAll('[data-testid="tryon-card-image"]')].map((i) => ({ src: i.currentSrc, ok: i.complete && i.naturalWidth > 0 }))`);
        return c.length === 2 && c.every((x) => x.ok) && c;
      },
      { timeout: 30000, what: 'both cards showing their picture' },
    );
    for (const c of cards) assert.match(c.src, /^http:\/\/127\.0\.0\.1:\d+\//, 'shown from the local file server: ' + c.src);
    await waitFor(async () => (await host.run(GALLERY_TILES)) === 2, { timeout: 15000, what: "the page's gallery listing both pictures" });
    await screenshot('tryon-2-results.png');
    await waitFor(async () => startBalance - (await balance()) === analysisCost + drawCost, { timeout: 15000, what: `balance down by ${analysisCost} + ${drawCost}` });
  });

  test('folder batch: picked through the folder chooser, every picture saved with its file name, then stopped by the balance', () => shotOnFailure('tryon-folder-failed.png', async () => {
    const source = join(road.world.env.HOME, 'spring-arrivals'); // typed into the chooser: ASCII only
    mkdirSync(source, { recursive: true });
    const names = Array.from({ length: 23 }, (_, i) => `连衣裙-${String(i + 1).padStart(2, '0')}.png`);
    names.forEach((n, i) => photo(source, n, COLOURS[i % COLOURS.length], '64x64'));
    photo(source, '动图.gif', 'red', '64x64');
    const big = photo(source, '超大原图.jpg', 'blue', '64x64');
    appendFileSync(big, Buffer.alloc(11 * 1024 * 1024));

    await openFolderBatch(source, names, '已识别 23 张商品图，跳过 2 个非图片/超大文件');
    const waitToast = (fragment, timeout = 30000) => page.waitRecorded(fragment, { timeout });
    await screenshot('tryon-4-scanned.png');

    const folder = join(shopRoot, '功能图', '模特与展示');
    const before = new Set(pngsIn(folder));
    const newMetas = () => pngsIn(folder).filter((n) => !before.has(n)).map((n) => pngTexts(readFileSync(join(folder, n))));

    const perPicture = await start(23);
    // Submits go one after another; on a busy machine each can take seconds.
    await waitToast('已批量提交 23 张绘图任务', 360000);
    await waitFor(() => newMetas().length >= 23, { timeout: 180000, step: 500, what: '23 saved batch pictures' }).catch((e) => {
      throw new Error(`${e.message}; saved: ${newMetas().map((m) => m.product_name).join(', ')}`);
    });
    await sleep(2000); // a second save would show up now
    const metas = newMetas();
    assert.equal(metas.length, 23, 'each batch picture saved once');
    assert.deepEqual(metas.map((m) => m.product_name).sort(), [...names].sort());
    for (const m of metas) assert.equal(m.taskType, 'model_tryon');
    await waitFor(async () => (await thumbs()).filter((r) => r.status === 'success').length === 23, { timeout: 60000, what: '23 rows finished' });
    await screenshot('tryon-5-batch-done.png');

    // A balance for six pictures: the seventh submit is refused and the run stops there.
    assert.ok((await setBalance(6 * perPicture)).ok);
    await start(23);
    await waitToast('余额/积分不足，已在提交 7 张后停止（成功 6，失败 1）', 180000);
    await page.waitText('余额不足停止：成功 6，失败/未提交 17');
    const rows = await thumbs();
    assert.equal(rows.filter((r) => r.status === 'failed').length, 17, JSON.stringify(rows.map((r) => r.status)));
    await waitFor(() => newMetas().length >= 29, { timeout: 180000, step: 500, what: 'the six pictures paid for saved' });
    await sleep(1500);
    assert.equal(newMetas().length, 29);
    assert.equal(await balance(), 0);
    assert.ok((await setBalance(5000)).ok);
  }));

  test('model library: two age groups × two saved with their age, one sent to the materials library', async () => {
    await host.navigate('app://localhost/ecommerce/model-library');
    await page.waitText('年龄段');
    await host.run(`[...document.querySelectorAll('[data-testid="model-ages"] .ant-tag')].find((t) => t.innerText === '轻熟').click(); return true;`);
    await host.run(`[...document.querySelectorAll('[data-testid="model-ages"] .ant-tag')].find((t) => t.innerText === '儿童').click(); return true;`);
    await host.run(`document.querySelector('[data-testid="model-per-age"] .ant-select-selector').dispatchEvent(new MouseEvent('mousedown', { bubbles: true })); return true;`);
    await waitFor(() => host.run(`const o = [...document.querySelectorAll('.ant-select-item-option')].find((x) => x.innerText.trim() === '2张'); if (!o) return false; o.click(); return true;`), { what: 'per-age 2' });
    await page.waitText('4张');
    await page.clickButton('生成模特');
    await page.waitText('已提交 4 个任务');
    const folder = join(shopRoot, '功能图', '模特系统');
    await waitFor(() => pngsIn(folder).length >= 4, { timeout: 90000, step: 500, what: 'four models saved' });
    await sleep(1500);
    const metas = pngsIn(folder).map((n) => pngTexts(readFileSync(join(folder, n))));
    assert.equal(metas.length, 4);
    assert.deepEqual(metas.map((m) => m.ageKey).sort(), ['child', 'child', 'young_adult', 'young_adult']);
    assert.deepEqual(metas.map((m) => m.ageLabel).sort(), ['儿童-1', '儿童-2', '青年-1', '青年-2']);
    await waitFor(async () => (await host.run(`return [...document.querySelectorAll('[data-testid="model-card-image"]')].filter((i) => i.complete && i.naturalWidth > 0).length`)) === 4, { timeout: 30000, what: 'four model cards' });
    await sleep(1000);
    await waitFor(async () => (await host.run(GALLERY_TILES)) === 4, { timeout: 15000, what: "the page's gallery listing the four models" });
    await screenshot('tryon-6-models.png');

    await host.run(`document.querySelector('[data-testid="model-card"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 300, clientY: 300 })); return true;`);
    await waitFor(
      () =>
        host.run(`const t = [...document.querySelectorAll('.ant-dropdown-menu-submenu-title')].find((x) => x.innerText.includes('存入素材库'));
                  if (!t) return false; t.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })); t.dispatchEvent(new MouseEvent('mouseenter', { bubbles: true })); return true;`),
      { what: 'the materials submenu' },
    );
    await waitFor(() => host.run(`const o = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((x) => x.innerText.trim() === '模特'); if (!o) return false; o.click(); return true;`), { what: 'the 模特 category' });
    await page.waitText('已发送到素材库 - 模特');
    const materials = join(shopRoot, '素材库', '模特');
    await waitFor(() => existsSync(materials) && readdirSync(materials).length === 1, { timeout: 15000, what: 'one file in 素材库/模特' });
    await screenshot('tryon-7-material.png');
  });

  test('folder batch: left mid-run for the shop list and back, then F5 while the drawings are held: each picture submitted saved once, charged for those alone', () => shotOnFailure('tryon-return-failed.png', async () => {
    const source = join(road.world.env.HOME, 'return-batch');
    mkdirSync(source, { recursive: true });
    const names = Array.from({ length: 30 }, (_, i) => `半裙-${String(i + 1).padStart(2, '0')}.png`);
    names.forEach((n, i) => photo(source, n, COLOURS[i % COLOURS.length], '64x64'));
    photo(source, '动图.gif', 'red', '64x64');
    await openFolderBatch(source, names, '已识别 30 张商品图，跳过 1 个非图片/超大文件');

    const folder = join(shopRoot, '功能图', '模特与展示');
    const earlier = pngsIn(folder);
    assert.ok((await setBalance(5000)).ok);
    const before = await balance();
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    const perPicture = await start(30);
    await waitFor(async () => (await road.held()) >= 2, { timeout: 60000, step: 100, what: 'two batch pictures submitted' });

    // Away while it submits (the run goes on without the page), back, and F5 with the run unfinished.
    await goToMenu(host, '店铺列表');
    await page.waitText('女装旗舰店');
    await waitFor(async () => (await road.held()) >= 4, { timeout: 60000, step: 100, what: 'more pictures submitted while away' });
    await goToMenu(host, '模特与展示', '电商快捷');
    await page.waitText('批量提交中');
    await screenshot('tryon-8-back.png');
    await host.run('location.reload(); return true;');
    await page.waitText('展示方式', 60000);

    // The reload starts the page empty; what was submitted is paid and saved, nothing else is.
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await sleep(1000); // a submit cut off by the reload reaches the service meanwhile
    const charged = before - (await balance());
    const paid = charged / perPicture;
    assert.ok(Number.isInteger(paid) && paid >= 4 && paid < names.length, `charged ${charged} = ${perPicture} × the pictures submitted before the reload`);
    const saved = await savedOnce(folder, earlier, paid);
    const savedNames = saved.map((f) => f.meta.product_name);
    assert.equal(new Set(savedNames).size, paid, 'one picture per product: ' + savedNames.join(', '));
    assert.ok(savedNames.every((n) => names.includes(n)), 'each under its own file name: ' + savedNames.join(', '));
    for (const { meta } of saved) assert.equal(meta.taskType, 'model_tryon');
    // Nothing left spinning: every row paid for shows its picture (also one whose submit the
    // reload cut off after it went out), the others read 已中断.
    const cards = () => host.run('return [...document.querySelectorAll(\'[data-testid="tryon-card"], [data-testid="tryon-batch-row"]\')].map((e) => ({ status: e.dataset.status, text: e.innerText }))');
    // A row whose request left but never reached the service ends once the service, asked by
    // its key, holds no task for it (half a minute after it went out).
    await waitFor(async () => (await cards()).every((c) => c.status === 'success' || c.status === 'failed'), { timeout: 60000, what: 'no row spinning' });
    const shownRows = await cards();
    const ended = shownRows.filter((c) => c.status === 'failed');
    assert.equal(shownRows.length, names.length, 'every row of the run shown');
    assert.ok(ended.every((c) => c.text.includes('已中断')), 'the rows not submitted read 已中断: ' + JSON.stringify(ended.map((c) => c.text.slice(0, 40))));
    assert.equal(shownRows.length - ended.length, paid, `one finished row for each of the ${paid} paid`);
    await screenshot('tryon-9-after-f5.png');
    assert.equal(before - (await balance()), charged, 'nothing charged after the reload');
  }));

  /**
   * A folder batch of three photos (and a skipped file) held at the service, the shop's folder made
   * unwritable once it is submitted.
   */
  async function heldBatchUnwritable(dirName, names) {
    const source = join(road.world.env.HOME, dirName);
    mkdirSync(source, { recursive: true });
    names.forEach((n, i) => photo(source, n, COLOURS[i], '64x64'));
    photo(source, '动图.gif', 'red', '64x64');
    await openFolderBatch(source, names, '已识别 3 张商品图，跳过 1 个非图片/超大文件');

    const folder = join(shopRoot, '功能图', '模特与展示');
    const earlier = pngsIn(folder);
    const before = await balance();
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    const perPicture = await start(3);
    await page.waitRecorded('已批量提交 3 张绘图任务', { timeout: 120000 });
    return { folder, earlier, before, perPicture, unblock: blockFolder(folder) };
  }

  test('folder batch: the shop folder unwritable during the run, no restart: its notice with 重试, each picture saved once when it can be, charged once', () => shotOnFailure('tryon-blocked-failed.png', async () => {
    const names = ['长裤-1.png', '长裤-2.png', '长裤-3.png'];
    const { folder, earlier, before, perPicture, unblock } = await heldBatchUnwritable('blocked-batch', names);
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('tryon-blocked-pending.png') });

    const saved = await savedOnce(folder, earlier, 3);
    assert.deepEqual(saved.map((f) => f.meta.product_name).sort(), [...names].sort());
    assert.equal(before - (await balance()), 3 * perPicture, 'charged once per picture, as the confirmation showed');
  }));

  test('folder batch: host killed mid-run, the shop folder unwritable: each picture saved once when it can be, charged once', () => shotOnFailure('tryon-restart-failed.png', async () => {
    const names = ['衬衫-1.png', '衬衫-2.png', '衬衫-3.png'];
    const { folder, earlier, before, perPicture, unblock } = await heldBatchUnwritable('restart-batch', names);
    host = await road.restartHost(host);
    page = hostPage(host);
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('tryon-7-pending.png') });

    const saved = await savedOnce(folder, earlier, 3);
    assert.deepEqual(saved.map((f) => f.meta.product_name).sort(), [...names].sort());
    for (const { meta } of saved) assert.equal(meta.taskType, 'model_tryon');
    assert.equal(before - (await balance()), 3 * perPicture, 'charged once per picture, as the confirmation showed');
  }));
});
