// The style-inspired detail road in the real desktop host under Xvfb against the stand-in: shop
// "小店" on 淘宝, two product and two style photos reused for drawing, an analysis, four screens
// saved once each in 功能图/详情页-灵感 under the set's title with their metadata, the balance
// falling by exactly the estimates the buttons showed, and a second run numbered "-002". A run
// left for the shop list mid-run and one reloaded (F5) mid-run are each saved once and shown
// again, every screen with its picture and the button at the run's price (after the F5 it can be
// pressed again: the photos and analysis of the click are back); a run met by a shop folder that
// cannot be written for a while is saved once it can; a last run, cut off
// by a host killed mid-run and met by a shop folder that cannot be written, is saved once the
// folder can be written again: each screen once, the set file whole, charged once.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, pngsIn, reloadMidRun, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots({ timesEnv: 'INSPIRATION_HOST_TIMES' });

/** A real PNG made with ffmpeg: a white block on a coloured ground; answered as base64. */
const photo = (dir, name, colour) =>
  base64Of(ffmpegPng(dir, name, { colour, size: '480x640', vf: 'drawbox=x=120:y=160:w=240:h=320:color=white@0.8:t=fill' }));

// The button may close its price with either bracket.
const cost = (text) => shownPrice(text, /（(\d+)珀币[）)]/);

const ALL_KEYS = ['hero', 'overview', 'scene1', 'scene2', 'scene3', 'scene4', 'core', 'design', 'material_craft', 'deconstruct', 'value', 'detail', 'compare', 'effect1', 'effect2', 'trust', 'params', 'instructions', 'package', 'after_sale'];
const SCREENS = [
  ['hero', '首屏海报'],
  ['overview', '卖点总览'],
  ['scene1', '场景1'],
  ['core', '核心卖点'],
];

/** On the page just opened: two product and two style photos, 淘宝, reuse, the four screens ticked. */
async function fillInputs(host, page, dir) {
  await page.waitText('灵感与创意');
  const tiles = (grid) => host.run(`return document.querySelectorAll('[data-testid="${grid}"] [data-testid="image-grid-tile"]').length`);
  const photos = [
    ['insp-product-grid', 'a.png', 'blue'],
    ['insp-product-grid', 'b.png', 'green'],
    ['insp-style-grid', 's1.png', 'orange'],
    ['insp-style-grid', 's2.png', 'purple'],
  ];
  for (const [grid, name, colour] of photos) {
    const n = await tiles(grid);
    await page.pick(`[data-testid="${grid}"] input[type=file]`, name, photo(dir, name, colour));
    await waitFor(async () => (await tiles(grid)) === n + 1, { what: 'the photo ' + name });
  }
  await page.choose('电商平台', '淘宝');
  await host.run('document.querySelector(\'[data-testid="insp-mode-reuse"]\').click(); return true;');
  const keep = SCREENS.map(([k]) => k);
  await waitFor(
    () =>
      host.run(
        `const [keep, all] = arguments;
         const inputs = [...document.querySelectorAll('input[type=checkbox]')].filter((i) => all.includes(i.value));
         const wrong = inputs.find((input) => input.checked !== keep.includes(input.value));
         if (!inputs.length || wrong) { wrong?.click(); return false; }
         return true;`,
        [keep, ALL_KEYS],
      ),
    { timeout: 30000, step: 300, what: 'four screens ticked' },
  );
  await waitFor(
    async () => {
      const p = JSON.parse((await host.run('return sessionStorage.getItem("inspiration:params")')) || '{}');
      return p.platform === '淘宝' && p.styleImageMode === 'reuse' && p.enabledStructures?.length === 4;
    },
    { what: 'platform, mode and ticks stored' },
  );
}

describe('inspiration road in the desktop host', () => {
  const road = useHostRoad({ seller: 'insp', points: 20000, taskDelayMs: 400 });
  let host;
  const balance = () => road.balance();

  test('photos and style photos in, four screens out as one titled set, twice', async () => {
    host = await road.startHost();
    const page = hostPage(host);
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '小店');

    // ---- photos, platform, reuse, four screens
    await host.navigate('app://localhost/ecommerce/detail-inspiration');
    await fillInputs(host, page, road.world.dir);
    await screenshot('insp-1-inputs.png');

    // ---- analysis
    let charged = 0;
    const startBalance = await balance();
    charged += cost(await page.buttonText('灵感分析'));
    await page.clickButton('灵感分析');
    await page.waitText('灵感分析完成', 60000);
    const facts = await waitFor(async () => JSON.parse((await host.run('return sessionStorage.getItem("inspiration:tasks")')) || '{}').structuredData, {
      what: 'the analysed facts stored',
    });
    const product = facts.productName;
    assert.ok(product, 'the analysis named the product');
    await screenshot('insp-2-analysed.png');

    // ---- two runs of four screens
    const folder = join(shopRoot, '功能图', '详情页-灵感');
    const files = () => (existsSync(folder) ? readdirSync(folder) : []);
    const pngs = () => files().filter((n) => n.endsWith('.png'));
    for (const serial of ['001', '002']) {
      const before = pngs();
      charged += cost(await page.buttonText('生成详情页'));
      await page.clickButton('生成详情页');
      await page.waitText('已提交 4 个位置，结果到达后自动显示');
      const title = `灵感-小店-淘宝-${product}-经典版-${serial}`;
      const expected = SCREENS.map(([, label], i) => `${title}-${label}-00${i + 1}.png`);
      await waitFor(() => expected.every((n) => pngs().includes(n)), { timeout: 90000, step: 300, what: 'the four files of ' + title });
      try {
        await waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 4, { timeout: 60000, what: 'four finished cards' });
      } catch (e) {
        await screenshot(`insp-failed-cards-${serial}.png`);
        const srcs = await host.run('return [...document.querySelectorAll(\'[data-testid="set-card"] img\')].map((i) => i.src.slice(0, 120))');
        throw new Error(`${e.message}: ${JSON.stringify(await page.cards())} ${JSON.stringify(srcs)}`);
      }
      await sleep(2000); // a second save would show up now
      const added = pngs().filter((n) => !before.includes(n)).sort();
      assert.deepEqual(added, [...expected].sort(), 'each screen saved once');
      const manifests = files().filter((n) => /^_set_insp-\d{13}-[a-z0-9]{1,6}\.json$/.test(n));
      const manifest = manifests.map((n) => JSON.parse(readFileSync(join(folder, n), 'utf8'))).find((m) => m.title === title);
      assert.ok(manifest, 'a manifest titled ' + title);
      assert.deepEqual(manifest.images.map((e) => [e.positionId, e.imageSeq, e.status, e.fileName]), SCREENS.map(([k], i) => [k, i + 1, 'success', expected[i]]));
      for (const [i, name] of expected.entries()) {
        const bytes = readFileSync(join(folder, name));
        assert.equal(bytes.subarray(0, 4).toString('latin1'), '\x89PNG', 'PNG bytes in ' + name);
        const meta = pngTexts(bytes);
        assert.equal(meta.group_id, manifest.groupId);
        assert.equal(meta.set_title, title);
        assert.equal(meta.image_seq, String(i + 1));
        assert.equal(meta.taskType, 'detail_page_inspiration');
        assert.equal(meta.style_logic, 'inspiration-reuse');
      }
      assert.equal(startBalance - (await balance()), charged, 'charged exactly what the buttons showed');
      await host.run('document.querySelector(\'[data-testid="insp-results"]\').scrollIntoView({ block: "start" }); return true;');
      await screenshot(`insp-3-run-${serial}.png`);
    }
  });

  const folderOf = async (page) => join(JSON.parse(await page.storage('qz_current_project')).rootPath, '功能图', '详情页-灵感');
  const hold = (on) => road.control('hold', { on }); // off also releases what it holds
  const finishedCards = (page) => waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 4, { timeout: 30000, what: 'four finished cards' });
  let runs = 2; // the first test's; each run's title carries the next serial

  /** Presses 生成详情页 with the stand-in holding the drawings; answers what the run is checked against. */
  async function heldRun(page) {
    const folder = await folderOf(page);
    const product = JSON.parse(await host.run('return sessionStorage.getItem("inspiration:tasks")')).structuredData.productName;
    runs += 1;
    const run = {
      folder,
      earlier: pngsIn(folder),
      title: `灵感-小店-淘宝-${product}-经典版-${String(runs).padStart(3, '0')}`,
      price: cost(await page.buttonText('生成详情页')),
      before: await balance(),
    };
    assert.ok((await hold(true)).ok, 'hold switched on');
    await page.clickButton('生成详情页');
    await page.waitText('已提交 4 个位置，结果到达后自动显示');
    await waitFor(async () => (await road.held()) === 4, { timeout: 30000, what: 'the four screens drawing, held' });
    return run;
  }

  /** The run's screens saved once each under its title, with its whole set file and PNG text, charged as the button showed. */
  async function savedRun(run) {
    const expected = SCREENS.map(([, label], i) => `${run.title}-${label}-00${i + 1}.png`);
    const saved = await savedOnce(run.folder, run.earlier, 4);
    assert.deepEqual(saved.map((f) => f.name).sort(), [...expected].sort());
    // Each entry is written after its picture, through the set file's queue: on a busy machine it
    // can follow the picture by seconds.
    const setFile = () =>
      readdirSync(run.folder)
        .filter((n) => n.startsWith('_set_insp-'))
        .map((n) => JSON.parse(readFileSync(join(run.folder, n), 'utf8')))
        .find((m) => m.title === run.title);
    const manifest = await waitFor(
      () => {
        const m = setFile();
        return m && m.images.length === SCREENS.length && m.images.every((e) => e.status !== 'queued' && e.status !== 'running') && m;
      },
      { timeout: 60000, step: 300, what: 'the set file of ' + run.title + ' with every entry written' },
    ).catch(() => setFile());
    assert.ok(manifest, 'a manifest titled ' + run.title);
    assert.deepEqual(manifest.images.map((e) => [e.positionId, e.status, e.fileName]), SCREENS.map(([k], i) => [k, 'success', expected[i]]));
    for (const { name, meta } of saved) {
      assert.equal(meta.set_title, run.title, 'PNG text of ' + name);
      assert.equal(meta.group_id, manifest.groupId);
      assert.equal(meta.taskType, 'detail_page_inspiration');
      assert.equal(meta.style_logic, 'inspiration-reuse');
    }
    assert.equal(run.before - (await balance()), run.price, 'charged once, as the button showed');
  }

  test('left for the shop list mid-run: every screen saved once while the seller is away, shown on coming back, charged as shown', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('insp-away-failed.png') });
    const run = await heldRun(page);
    await goToMenu(host, '店铺列表');
    await page.waitText('新建店铺');
    assert.ok((await hold(false)).ok, 'hold switched off');
    await savedRun(run);
    assert.match(await host.url(), /\/projects$/, 'saved while the seller is on the shop list');
    await screenshot('insp-away-1-shop-list.png');

    await goToMenu(host, '详情页-灵感', '电商快捷');
    await page.waitText('灵感与创意');
    await finishedCards(page);
    await host.run('document.querySelector(\'[data-testid="insp-results"]\').scrollIntoView({ block: "start" }); return true;');
    await screenshot('insp-away-2-back.png');
  });

  test('the shop folder unwritable during a run, no restart: every screen kept with its notice and 重试, saved once when it can be, charged once', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('insp-blocked-failed.png') });
    const run = await heldRun(page);
    const unblock = blockFolder(run.folder);
    assert.ok((await hold(false)).ok, 'hold switched off');
    await pendingUntilWritable(page, 4, unblock, { screenshot: () => screenshot('insp-blocked-pending.png') });
    await savedRun(run);
    await finishedCards(page);
  });

  test('host killed mid-run, the shop folder unwritable: every screen kept, saved once with its set file when it can be, charged once', async () => {
    let page = hostPage(host);
    const run = await heldRun(page);
    const unblock = blockFolder(run.folder);
    host = await road.restartHost(host);
    page = hostPage(host);
    assert.ok((await hold(false)).ok, 'hold switched off');
    await pendingUntilWritable(page, 4, unblock, { screenshot: () => screenshot('insp-4-pending.png') });
    await savedRun(run);
  });

  test('F5 mid-run: the run shown again, every screen finished with its picture and the button at its price, each saved once with its set file and PNG text, charged as shown', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('insp-f5-failed.png') });
    // The restart left no photo nor analysis on the page: the seller gives them again.
    await host.navigate('app://localhost/ecommerce/detail-inspiration');
    await fillInputs(host, page, road.world.dir);
    await page.clickButton('灵感分析');
    await page.waitText('灵感分析完成', 60000);
    await waitFor(async () => JSON.parse((await host.run('return sessionStorage.getItem("inspiration:tasks")')) || '{}').structuredData?.productName, { what: 'the analysed facts stored' });
    const run = await heldRun(page);
    // The reloaded page shows the run again: its four screens, none failed, the button at the
    // run's price, and each screen finished with its saved picture once the drawings arrive.
    await reloadMidRun(host, page, {
      landmark: '灵感与创意',
      screens: 4,
      button: '生成详情页',
      price: run.price,
      priceRe: /（(\d+)珀币[）)]/,
      release: () => hold(false),
      saved: () => savedRun(run),
      screenshot,
      shots: 'insp-f5',
      pressable: true,
    });
  });
});
