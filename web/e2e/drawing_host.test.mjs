// The drawing road in the real desktop host under Xvfb against the stand-in, signed in as the
// administrator: free drawing with two assets and "@1" (three variations that name the uploaded
// address, three PNGs with their prompt/model/size chunks, charged as the button showed, a crop
// from the panel saved into the works and shown from its file), and the drawing engine with three
// sizes (one batch, each picture at its size in the gallery and the works, one works-list entry,
// a crop of a fresh result from its panel). A second batch, cut off by a host killed mid-run and
// met by gallery and works folders that cannot be written, is saved once each when they can be.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { basename, dirname, join, relative } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, pngsIn, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots({ settleMs: 300 });

const photo = (dir, name, colour) => ffmpegPng(dir, name, { colour, size: '320x240' });

/** Every PNG under the shop, as paths relative to it. */
function allPngs(root) {
  const out = [];
  const walk = (dir) => {
    for (const n of existsSync(dir) ? readdirSync(dir) : []) {
      const p = join(dir, n);
      if (statSync(p).isDirectory()) walk(p);
      else if (n.endsWith('.png')) out.push(relative(root, p));
    }
  };
  walk(root);
  return out.sort();
}

/** A PNG's size as the metadata writes it, "WxH". */
const pngSize = (bytes) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;

const ENGINE_BATCH = /批量生成\(3\)-预估(\d+)珀币/;

describe('drawing road in the desktop host', () => {
  const road = useHostRoad({ seller: 'admin', points: 50000, taskDelayMs: 300 });
  let host;
  let page;
  let shopRoot;
  const api = (...args) => road.api(...args);
  const token = () => road.token();
  const balance = () => road.balance();
  /** What the seller sees when a wait runs out: messages, dialogs and a screenshot. */
  const onScreen = async (what) => {
    await screenshot(`drawing-host-timeout-${what.replace(/\W+/g, '_').slice(0, 40)}.png`);
    const seen = await host
      .run(`return [...document.querySelectorAll('.ant-message-notice, .ant-modal-title, .ant-alert-description')].map((e) => e.innerText).join(' | ')`)
      .catch((e) => String(e));
    return `${what} (on screen: ${seen || 'no message or dialog'})`;
  };
  const until = async (fn, opts) => {
    try {
      return await waitFor(fn, opts);
    } catch (e) {
      throw new Error(`timed out waiting for ${await onScreen(opts.what)}`);
    }
  };

  const crops = () => allPngs(join(shopRoot, '作品库')).filter((p) => /^裁切_\d+\.png$/.test(basename(p)));
  /** Drags over 40 % x 50 % of the panel's picture, crops it into the works; the new file, relative to the shop. */
  const cropFromPanel = async () => {
    const before = crops();
    await host.run(`[...document.querySelectorAll('[data-testid="drawing-post-process"] .ant-tabs-tab')].find((t) => t.innerText.trim() === '裁切').click(); return true;`);
    // The panel starts the selection over when its picture changes (a result's saved copy replacing the
    // service's address): drag until a selection stands with the save button ready.
    await until(
      async () => {
        const box = await host.run(`const c = document.querySelector('[data-testid="crop-canvas"]'); if (!c || c.width < 100) return null;
                  c.scrollIntoView({ block: 'center' }); const r = c.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };`);
        if (!box) return false;
        // a fresh selection each try (a press on an earlier one's corner would resize it)
        await host.run(`[...document.querySelectorAll('[data-testid="drawing-post-process"] button')]
                          .find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '') === '重置')?.click(); return true;`);
        await host.run(
          `const [x, y, w, h] = arguments; const c = document.querySelector('[data-testid="crop-canvas"]');
           const at = (type, fx, fy) => c.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, clientX: x + w * fx, clientY: y + h * fy }));
           at('mousedown', 0.2, 0.2); at('mousemove', 0.4, 0.4); at('mousemove', 0.6, 0.7); at('mouseup', 0.6, 0.7); return true;`,
          [box.x, box.y, box.w, box.h],
        );
        await sleep(300);
        if (!/选择区域:\d+×\d+/.test((await page.text()).replace(/\s/g, ''))) return false;
        return host.run(`const b = [...document.querySelectorAll('[data-testid="drawing-post-process"] button')].find((x) => x.innerText.replace(/\\s/g, '') === '裁切并保存');
                         return !!b && !b.disabled;`);
      },
      { timeout: 30000, step: 500, what: 'a crop selection with the save button ready' },
    );
    await page.clickButton('裁切并保存');
    await until(async () => (await host.run(`return [...document.querySelectorAll('.ant-modal-title')].map((t) => t.innerText)`)).includes('保存到作品库'), { what: 'the works confirmation' });
    await host.run(`[...document.querySelectorAll('.ant-modal-footer button')].find((b) => b.innerText.replace(/\\s/g, '') === '确定').click(); return true;`);
    const added = await until(() => {
      const now = crops().filter((p) => !before.includes(p));
      return now.length ? now : null;
    }, { timeout: 20000, step: 300, what: 'the crop in the works' });
    assert.equal(added.length, 1, added.join(', '));
    return join('作品库', added[0]);
  };
  /** The drag covered 40 % of the width and 50 % of the height of the shown picture. */
  const isDraggedPart = (cut, w, h) => {
    const [cw, ch] = pngSize(cut).split('x').map(Number);
    return Math.abs(cw / w - 0.4) < 0.03 && Math.abs(ch / h - 0.5) < 0.03;
  };

  const engineShown = () =>
    until(() => host.run(`return !!document.querySelector('textarea[aria-label="原始提示词"]') && document.body.innerText.includes('模型配置')`), { timeout: 30000, what: 'the drawing engine' });
  /** The drawing engine with a prompt and the batch of three sizes (16:9 2K, 4:3 1K, 1:1 1K), its estimate settled. */
  const engineBatchOfThree = async () => {
    await host.navigate('app://localhost/drawing-engine');
    await engineShown();
    await page.typeInto('textarea[aria-label="原始提示词"]', '白色陶瓷杯，木桌，侧光');
    if (!(await page.text()).includes('批量尺寸')) await host.run(`document.querySelector('button[aria-label="批量模式"]').click(); return true;`);
    await page.waitText('批量尺寸');
    // One box at a time: each click must see the group's value after the last one.
    const isTicked = (label) =>
      host.run(
        `const l = [...document.querySelectorAll('label.ant-checkbox-wrapper')].find((x) => x.innerText.trim() === arguments[0]);
         if (!l) throw new Error('no size ' + arguments[0]); return l.classList.contains('ant-checkbox-wrapper-checked');`,
        [label],
      );
    for (const [label, on] of [['16:9 2K', true], ['4:3 1K', true], ['1:1 1K', true], ['1:1 2K', false]]) {
      if ((await isTicked(label)) !== on)
        await host.run(`[...document.querySelectorAll('label.ant-checkbox-wrapper')].find((x) => x.innerText.trim() === arguments[0]).querySelector('input').click(); return true;`, [label]);
      await until(async () => (await isTicked(label)) === on, { what: `the size ${label} ${on ? 'ticked' : 'left out'}` });
    }
    await until(async () => ENGINE_BATCH.test((await page.buttonText('批量生成')).replace(/\s/g, '')), { what: 'the batch button for three sizes' });
    await sleep(500); // the estimate of the three sizes settles
  };
  const worksList = async () => JSON.parse((await host.run("return localStorage.getItem('qz_works_library')")) ?? '[]');

  before(async () => {
    host = await road.startHost();
    page = hostPage(host);
    await page.signIn(road.user);
    shopRoot = await page.createShop(road.shopsDir, '家居旗舰店');
  });

  test('free drawing: three variations of "@1", saved with their chunks, charged as shown; a panel crop kept in the works', async () => {
    await host.navigate('app://localhost/all-power-drawing');
    await page.waitText('参考图（最多10张）');
    for (const [name, colour, count] of [['asset-a.png', 'blue', 1], ['asset-b.png', 'green', 2]]) {
      await page.pick('[data-testid="asset-input"]', name, base64Of(photo(road.world.dir, name, colour)));
      await until(async () => (await host.run(`return document.querySelectorAll('[data-testid="asset-strip"] img').length`)) === count, { timeout: 30000, what: `${count} assets in the strip` });
    }
    await page.typeInto('textarea[aria-label="原始提示词"]', '参考 @1 的配色，画一只陶瓷杯');
    const price = () => page.buttonText('提交绘图').then((t) => (/提交绘图（(\d+)珀币）/.exec(t.replace(/\s/g, '')) ?? [])[1]);
    const one = Number(await until(price, { what: 'the price of one drawing' }));
    // Typed as one change (clearing first would let the box clamp to 1 and then read "13").
    await host.run(
      `const input = document.querySelector('input[aria-label="数量"]');
       input.focus();
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '3');
       input.dispatchEvent(new Event('input', { bubbles: true }));
       input.blur(); return true;`,
    );
    await until(async () => Number(await price()) === 3 * one, { what: `the price of three drawings (${3 * one})` });
    const shown = shownPrice(await page.buttonText('提交绘图'), /提交绘图（(\d+)珀币）/);
    const before = await balance();
    await page.clickButton('提交绘图');
    await page.waitText('已并行提交 3 个任务', 30000);

    const folder = join(shopRoot, '功能图', '全能绘图');
    await until(() => pngsIn(folder).length >= 3, { timeout: 90000, step: 500, what: 'three saved drawings' });
    await until(async () => /3 \/ 3/.test(await page.text()), { timeout: 30000, what: 'three results shown' });
    await sleep(1500); // a second save would show up now
    const files = pngsIn(folder);
    assert.equal(files.length, 3, 'each drawing saved once: ' + files.join(', '));
    for (const f of files) {
      const bytes = readFileSync(join(folder, f));
      const meta = pngTexts(bytes);
      assert.ok(meta.prompt?.includes('陶瓷杯'), 'prompt chunk in ' + f + ': ' + JSON.stringify(meta));
      assert.ok(meta.model, 'model chunk in ' + f);
      assert.equal(meta.size, pngSize(bytes), 'size chunk in ' + f);
      assert.ok(f.startsWith(`超能-家居旗舰店-${meta.model}-${meta.size}-`) && /-结果-00[123]\.png$/.test(f), f);
    }

    const list = (await api('GET', '/tasks/list', { token: await token() })).data;
    const tasks = (list.tasks ?? list.items ?? list).filter((t) => String(t.prompt ?? '').includes('陶瓷杯'));
    assert.equal(tasks.length, 3);
    const refs = tasks.map((t) => /参考 \[ref:([^\]]+)\] 的配色/.exec(t.prompt)?.[1]);
    for (const url of refs) {
      assert.ok(url?.startsWith(road.cloud.baseUrl), 'the prompt names the address the service keeps: ' + url);
      const got = await fetch(url);
      assert.ok(got.ok, 'the named address answers: ' + url);
      assert.deepEqual([...new Uint8Array(await got.arrayBuffer()).subarray(1, 4)], [0x50, 0x4e, 0x47], 'an image behind ' + url);
    }
    assert.deepEqual(tasks.map((t) => /\(variation (\d)\)/.exec(t.prompt)?.[1]).sort(), ['1', '2', '3']);
    await until(async () => before - (await balance()) === shown, { timeout: 15000, what: `balance down by the shown ${shown}` });
    await screenshot('drawing-host-1-free.png');

    // The panel under the results: crop a part of the first result and keep it in the works.
    const crop = await cropFromPanel();
    assert.equal(dirname(crop), join('作品库', '服装'));
    const cut = readFileSync(join(shopRoot, crop));
    const [cw] = pngSize(cut).split('x').map(Number);
    const [rw, rh] = pngSize(readFileSync(join(folder, files[0]))).split('x').map(Number);
    assert.ok(isDraggedPart(cut, rw, rh), `the crop is the dragged part of the ${rw}x${rh} result: ${pngSize(cut)}`);
    const preview = await until(
      () =>
        host.run(`const i = document.querySelector('img[alt="裁切预览"]'); return i && i.complete && i.naturalWidth > 0 && decodeURIComponent(i.src).includes(arguments[0]) ? { src: i.currentSrc, w: i.naturalWidth } : null;`, [basename(crop)]),
      { timeout: 20000, what: 'the saved crop shown in the panel' },
    );
    assert.match(preview.src, /^http:\/\/127\.0\.0\.1:\d+\//, 'shown from the local file: ' + preview.src);
    assert.equal(preview.w, cw);
    await screenshot('drawing-host-2-crop.png');
  });

  test('drawing engine: three sizes in one batch, each saved at its size in the gallery and the works, one works-list entry, a crop from its panel', async () => {
    const listBatches = async () => (await api('GET', '/tasks/batch/list?page=1&page_size=50', { token: await token() })).data.batches ?? [];
    const batchesBefore = (await listBatches()).length;
    const pngsBefore = allPngs(shopRoot);
    const entriesBefore = (await worksList()).length;

    await engineBatchOfThree();
    const shown = shownPrice(await page.buttonText('批量生成'), ENGINE_BATCH);
    const before = await balance();
    await page.clickButton('批量生成');
    await page.waitText('批量任务已提交，共 3 个任务', 30000);

    const gallery = join(shopRoot, '功能图', '绘图引擎');
    const works = join(shopRoot, '作品库', '绘图引擎');
    await until(() => pngsIn(gallery).length >= 3 && pngsIn(works).length >= 3, { timeout: 90000, step: 500, what: 'three pictures in the gallery and the works' });
    await until(async () => (await host.run(`return [...document.querySelectorAll('[data-testid="engine-result"] img')].filter((i) => i.complete && i.naturalWidth > 0).length`)) === 3, { timeout: 30000, what: 'three results shown' });
    await sleep(1500);
    const sizesIn = (folder) => pngsIn(folder).map((n) => pngSize(readFileSync(join(folder, n)))).sort();
    const want = ['1024x1024', '1024x768', '3840x2160'];
    assert.deepEqual(sizesIn(gallery), want);
    assert.deepEqual(sizesIn(works), want);
    for (const n of pngsIn(gallery)) {
      const meta = pngTexts(readFileSync(join(gallery, n)));
      assert.equal(meta.size, pngSize(readFileSync(join(gallery, n))), 'size chunk of ' + n);
      assert.ok(meta.prompt?.includes('白色陶瓷杯'), 'prompt chunk of ' + n);
    }
    const added = allPngs(shopRoot).filter((p) => !pngsBefore.includes(p));
    assert.equal(added.length, 6, 'nothing saved elsewhere: ' + added.join(', '));
    assert.ok(added.every((p) => p.startsWith(join('功能图', '绘图引擎')) || p.startsWith(join('作品库', '绘图引擎'))), added.join(', '));

    const batches = await listBatches();
    assert.equal(batches.length, batchesBefore + 1, 'one batch call');
    const batch = batches.find((b) => b.batch_name === '批量绘图 3尺寸');
    assert.ok(batch, JSON.stringify(batches));
    assert.equal(batch.total_count, 3);

    const entries = await worksList();
    assert.equal(entries.length, entriesBefore + 1, 'one works-list entry for the batch');
    assert.equal(entries[0].tag, '绘图引擎');
    assert.equal(entries[0].images.length, 3);
    await until(async () => before - (await balance()) === shown, { timeout: 15000, what: `balance down by the shown ${shown}` });
    await screenshot('drawing-host-3-engine.png');

    // The widest picture large, then full size in the dialog, then back to the grid.
    await host.run(`[...document.querySelectorAll('[data-testid="engine-grid"] img')].find((i) => i.naturalWidth === 3840).click(); return true;`);
    await until(() => host.run(`return !!document.querySelector('[data-testid="engine-single"]') && document.body.innerText.includes('点击返回阵列')`), { what: 'the single view' });
    await page.clickButton('最大化');
    const full = await until(
      () => host.run(`const i = document.querySelector('.ant-modal img[alt="原尺寸结果"]'); return i && i.complete && i.naturalWidth > 0 ? { w: i.naturalWidth, h: i.naturalHeight } : null;`),
      { timeout: 20000, what: 'the full-size dialog' },
    );
    assert.deepEqual(full, { w: 3840, h: 2160 });
    // The picture of the dialog once its opening animation is over.
    await waitFor(() => host.run(`return !document.querySelector('.ant-modal').className.includes('ant-zoom')`), { timeout: 10000, what: 'the dialog opened' }).catch(() => {});
    await screenshot('drawing-host-4-maximized.png');
    await host.run(`document.querySelector('.ant-modal-close').click(); return true;`);
    await until(() => host.run(`return ![...document.querySelectorAll('.ant-modal-wrap')].some((w) => w.offsetParent !== null || getComputedStyle(w).display !== 'none')`), { what: 'the dialog closed' });
    await host.run(`document.querySelector('[data-testid="engine-single"] img').click(); return true;`);
    await until(async () => (await host.run(`return document.querySelectorAll('[data-testid="engine-grid"] img').length`)) === 3, { what: 'the grid again' });

    // The engine's panel crops a fresh result, which the page has so far shown from the service's
    // address only (a plain load the cache keeps for the crop's CORS load).
    const crop = await cropFromPanel();
    const cut = readFileSync(join(shopRoot, crop));
    assert.ok(want.some((size) => isDraggedPart(cut, ...size.split('x').map(Number))), `the crop is the dragged part of a result: ${pngSize(cut)}`);
    await screenshot('drawing-host-5-engine-crop.png');
  });

  test('drawing engine: left mid-batch for the shop list and back, then F5 while the drawings are held: each picture saved once in the gallery and the works, charged as shown', async () => {
    const gallery = join(shopRoot, '功能图', '绘图引擎');
    const works = join(shopRoot, '作品库', '绘图引擎');
    const resultsShown = () => host.run(`return [...document.querySelectorAll('[data-testid="engine-result"] img')].filter((i) => i.complete && i.naturalWidth > 0).length`);
    /** Submits the batch of three with the drawings held; answers what it showed and what was there before. */
    const heldBatch = async () => {
      await engineBatchOfThree();
      const run = { shown: shownPrice(await page.buttonText('批量生成'), ENGINE_BATCH), pngs: allPngs(shopRoot), inGallery: pngsIn(gallery), inWorks: pngsIn(works), balance: await balance(), at: Date.now() };
      assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
      await page.clickButton('批量生成');
      await page.waitText('批量任务已提交，共 3 个任务', 30000);
      await until(async () => (await road.held()) === 3, { timeout: 30000, what: 'the three drawings held' });
      return run;
    };
    /** Each picture of the batch once in the gallery and the works with its PNG text, nothing elsewhere, charged as shown. */
    const savedAsShown = async (run) => {
      const saved = await savedOnce(gallery, run.inGallery, 3);
      await savedOnce(works, run.inWorks, 3, { settleMs: 0 });
      for (const { name, meta } of saved) {
        assert.ok(meta.prompt?.includes('白色陶瓷杯'), 'prompt chunk of ' + name);
        assert.equal(meta.size, pngSize(readFileSync(join(gallery, name))), 'size chunk of ' + name);
      }
      assert.equal(allPngs(shopRoot).length - run.pngs.length, 6, 'nothing saved elsewhere');
      assert.equal(run.balance - (await balance()), run.shown, 'charged once, as the button showed');
    };

    // Away to the shop list and back while they are held: the batch is still shown drawing. Away
    // again while they finish: the saver saves them with no page open; back, they are shown.
    const first = await heldBatch();
    await goToMenu(host, '店铺列表');
    await page.waitText('家居旗舰店');
    await goToMenu(host, '绘图引擎', '开发工具');
    await engineShown();
    await page.waitText('AI 正在生成中');
    await screenshot('drawing-host-6-back.png');
    await goToMenu(host, '店铺列表');
    await page.waitText('家居旗舰店');
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off, the drawings let go');
    await until(() => pngsIn(works).length - first.inWorks.length >= 3, { timeout: 90000, step: 500, what: 'three pictures saved while away' });
    await goToMenu(host, '绘图引擎', '开发工具');
    await engineShown();
    await until(async () => (await resultsShown()) === 3, { timeout: 30000, what: 'three results shown' });
    await screenshot('drawing-host-7-saved.png');
    await savedAsShown(first);
    const entries = (await worksList()).filter((e) => Date.parse(e.createdAt) >= first.at);
    assert.equal(entries.length, 1, 'one works-list entry for the batch: ' + JSON.stringify(entries.map((e) => [e.title, e.createdAt])));
    assert.equal(entries[0].images.length, 3, 'the entry holds the three sizes');

    // F5 with a batch held: the page starts empty (a reload resets page memory); the pictures go
    // into the engine's folders all the same, and the batch into the works list once.
    const second = await heldBatch();
    await host.run('location.reload(); return true;');
    await engineShown();
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off, the drawings let go');
    await savedAsShown(second);
    const afterF5 = (await worksList()).filter((e) => Date.parse(e.createdAt) >= second.at);
    assert.equal(afterF5.length, 1, 'one works-list entry for the batch finished after the F5: ' + JSON.stringify(afterF5.map((e) => [e.title, e.createdAt])));
    assert.equal(afterF5[0].images.length, 3, 'the entry holds the three sizes');
    await screenshot('drawing-host-8-after-f5.png');
  });

  /** A batch of three held at the service, the engine's gallery and works folders made unwritable. */
  async function heldBatchUnwritable() {
    await engineBatchOfThree();
    const shown = shownPrice(await page.buttonText('批量生成'), ENGINE_BATCH);
    const gallery = join(shopRoot, '功能图', '绘图引擎');
    const works = join(shopRoot, '作品库', '绘图引擎');
    const pngsBefore = allPngs(shopRoot);
    const [inGallery, inWorks] = [pngsIn(gallery), pngsIn(works)];
    const before = await balance();
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    await page.clickButton('批量生成');
    await page.waitText('批量任务已提交，共 3 个任务', 30000);
    const unblocks = [blockFolder(gallery), blockFolder(works)];
    return { shown, gallery, works, pngsBefore, inGallery, inWorks, before, unblock: () => unblocks.forEach((u) => u()) };
  }

  test('drawing engine: its folders unwritable during a batch, no restart: the notice with 重试, each picture saved once in the gallery and the works when they can be, charged once', async () => {
    const { shown, gallery, works, pngsBefore, inGallery, inWorks, before, unblock } = await heldBatchUnwritable();
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('drawing-host-blocked-pending.png') });

    await savedOnce(gallery, inGallery, 3);
    await savedOnce(works, inWorks, 3, { settleMs: 0 });
    assert.equal(allPngs(shopRoot).length - pngsBefore.length, 6, 'nothing saved elsewhere');
    assert.equal(before - (await balance()), shown, 'charged once, as the button showed');
  });

  test('drawing engine: host killed mid-batch, its folders unwritable: each picture saved once in the gallery and the works when they can be, charged once', async () => {
    const { shown, gallery, works, pngsBefore, inGallery, inWorks, before, unblock } = await heldBatchUnwritable();
    host = await road.restartHost(host);
    page = hostPage(host);
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('drawing-host-6-pending.png') });

    const saved = await savedOnce(gallery, inGallery, 3);
    await savedOnce(works, inWorks, 3, { settleMs: 0 });
    for (const { name, meta } of saved) assert.ok(meta.prompt?.includes('白色陶瓷杯'), 'prompt chunk of ' + name);
    assert.equal(allPngs(shopRoot).length - pngsBefore.length, 6, 'nothing saved elsewhere');
    assert.equal(before - (await balance()), shown, 'charged once, as the button showed');
  });
});
