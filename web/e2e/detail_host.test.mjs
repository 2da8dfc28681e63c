// The super detail road in the real desktop host under Xvfb against the stand-in: two product
// photos and a brand image, a template named in the host's own prompt dialog, an analysis, three
// screens at 3:4 2K saved once each in 功能图/超能详情 with their metadata and one set manifest,
// files and manifest in screen order with the screens' labels (also in the gallery's set view),
// the balance falling by exactly the estimates the buttons showed, a clip made from one screen
// that really plays, and the set brought back both from the gallery ("加载到编辑区") and from the
// service's saved sets. A run left for the shop list mid-run and one reloaded (F5) mid-run are
// each saved once with the header of their click and shown again, every screen with its picture
// and the button at the run's price. A run met by a shop folder that cannot be written for a while
// keeps its screens behind the header notice with 重试 and saves each once it can. A set cut off by a host killed mid-run and met by a shop
// folder that cannot be written is saved whole once the folder can be written again, and shown
// again when the page is opened; reopened from the gallery, one screen regenerated is drawn
// from the set's own product photos and charged the price its menu item shows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngSize, pngTexts } from './host_page.mjs';
import { assertRunInView, base64Of, blockFolder, desktopScreenshots, ffmpegPng, goToMenu, pendingUntilWritable, pixelOf, pngsIn, reloadMidRun, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots({ timesEnv: 'DETAIL_HOST_TIMES' });

/** A real PNG made with ffmpeg: a white block on a coloured ground; answered as base64. */
const photo = (dir, name, colour) =>
  base64Of(ffmpegPng(dir, name, { colour, size: '480x640', vf: 'drawbox=x=120:y=160:w=240:h=320:color=white@0.8:t=fill' }));

/** The detail page opened, with two product photos and a brand image. */
async function givePhotos(host, page, dir) {
  await host.navigate('app://localhost/ecommerce/detail-page');
  await page.waitText('AI 详情页生成引擎');
  await page.pick('[data-testid="product-slot-0-input"]', 'a.png', photo(dir, 'a.png', 'blue'));
  await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="product-slot-0"] img\')'), { what: 'the first photo' });
  await page.pick('[data-testid="product-slot-1-input"]', 'b.png', photo(dir, 'b.png', 'green'));
  await page.pick('[data-testid="brand-slot-input"]', 'brand.png', photo(dir, 'brand.png', 'orange'));
  await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="product-slot-1"] img\') && !!document.querySelector(\'[data-testid="brand-slot"] img\')'), {
    what: 'the second photo and the brand image',
  });
}

/** Ticks exactly the screens `keep` in the structure list. */
async function tickScreens(host, page, keep) {
  // One box at a time, each click waited for on the count the page shows; a click the page
  // did not take (the box still shows its old state after a while) is given again.
  const ticked = await host.run('return [...document.querySelectorAll(\'[data-testid="structure-checks"] input[type=checkbox]\')].filter((i) => i.checked).map((i) => i.value)');
  let count = ticked.length;
  for (const key of [...ticked.filter((k) => !keep.includes(k)), ...keep.filter((k) => !ticked.includes(k))]) {
    const want = keep.includes(key);
    count += want ? 1 : -1;
    let clickedAt = 0;
    await waitFor(
      async () => {
        const now = await host.run(
          `const i = document.querySelector('[data-testid="structure-checks"] input[value="' + arguments[0] + '"]');
           const m = /勾选决定生成数量: (\\d+)张/.exec(document.body.innerText);
           return { checked: i.checked, count: m ? Number(m[1]) : -1 };`,
          [key],
        );
        if (now.checked === want && now.count === count) return true;
        if (now.checked !== want && Date.now() - clickedAt > 3000) {
          clickedAt = Date.now();
          await host.run(`document.querySelector('[data-testid="structure-checks"] input[value="' + arguments[0] + '"]').click(); return true;`, [key]);
        }
        return false;
      },
      { timeout: 30000, step: 300, what: `the screen ${key} ${want ? 'ticked' : 'unticked'}` },
    );
  }
  await page.waitText('勾选决定生成数量: ' + keep.length + '张');
}

describe('super detail road in the desktop host', () => {
  const road = useHostRoad({ seller: 'detail', points: 20000, taskDelayMs: 400 });
  let host;
  const balance = () => road.balance();

  test('photos and a brand image in, three 3:4 2K screens out as one set, a clip, the set loaded back twice', async () => {
    host = await road.startHost();
    const page = hostPage(host);
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '详情店', { until: 'opened' });

    // ---- photos
    await givePhotos(host, page, road.world.dir);
    await screenshot('detail-1-photos.png');

    // ---- a template of the drawer, named in the host's prompt dialog
    await page.clickButton('管理提示词模板');
    await page.waitText('模板列表');
    await waitFor(() => host.run('return (document.querySelector(\'[data-testid="drawer-prompt"]\')?.value ?? "").length > 0'), { what: 'the template text' });
    await host.run(
      `const b = [...document.querySelectorAll('.ant-drawer button')].find((x) => x.innerText.replace(/\\s/g, '') === '新建');
       setTimeout(() => b.click(), 0); return true;`,
    );
    const asked = await waitFor(() => host.call('GET', `/session/${host.id}/alert/text`).catch(() => null), { what: 'the name prompt' });
    assert.equal(asked, '请输入自定义模板名称：');
    await host.call('POST', `/session/${host.id}/alert/text`, { text: '夏季精选模板' });
    await host.call('POST', `/session/${host.id}/alert/accept`, {});
    await waitFor(() => host.run('return [...document.querySelectorAll(\'[data-testid="drawer-templates"] .ant-list-item\')].some((r) => r.innerText.includes("夏季精选模板") && r.innerText.includes("自"))'), {
      what: 'the named template in the list',
    });
    await screenshot('detail-2-template.png');
    await host.run('document.querySelector(".ant-drawer-close").click(); return true;');
    await page.waitText('模板管理（多维度）');

    // ---- analysis
    let charged = 0;
    const startBalance = await balance();
    charged += shownPrice(await page.buttonText('AI自动分析'));
    await page.clickButton('AI自动分析');
    // Only a parsed analysis enables the set button (waiting on it, not on a passing message).
    await waitFor(() => host.run('const b = document.querySelector(\'[data-testid="generate"]\'); return !!b && !b.disabled'), { timeout: 60000, what: 'the analysis applied' });
    await screenshot('detail-3-analysed.png');

    // ---- three screens at 3:4 2K
    const keep = ['kv', 'scene', 'annotation'];
    await tickScreens(host, page, keep);
    // The drawing model offers 2K but starts at its first size: the seller picks it (the list is
    // opened again until the choice has reached the stored parameters).
    await waitFor(
      () =>
        host.run(
          `if (JSON.parse(sessionStorage.getItem('detailPage:sessionParams') || '{}').resolution === '2K') return true;
           const o = [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].find((x) => x.innerText.trim() === '2K');
           if (o && !o.classList.contains('ant-select-item-option-disabled')) { o.click(); return false; }
           const card = [...document.querySelectorAll('.ant-card')].find((c) => c.querySelector('.ant-card-head-title')?.innerText.trim() === '模型选择');
           card.scrollIntoView({ block: 'start' });
           const sel = [...card.querySelectorAll('.ant-select')].find((x) => /^[124]K$/.test(x.innerText.trim()));
           if (sel.innerText.trim() !== '2K') sel.querySelector('.ant-select-selector').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
           return false;`,
        ),
      { timeout: 30000, step: 700, what: 'the size 2K chosen' },
    );
    const params = JSON.parse(await host.run('return sessionStorage.getItem("detailPage:sessionParams")'));
    assert.equal(params.ratio, '3:4');
    assert.ok(params.productTitle, 'the analysis named the product');
    await screenshot('detail-4-ready.png');

    // ---- the set
    const folder = join(shopRoot, '功能图', '超能详情');
    const files = () => (existsSync(folder) ? readdirSync(folder) : []);
    const pngs = () => files().filter((n) => n.endsWith('.png'));
    const generation = shownPrice(await page.buttonText('生成详情页套图'));
    charged += generation;
    // The screens stay drawing until the run has been seen in the window: the button with its
    // price and the run's count stay in the 1280×800 window while it runs.
    assert.ok((await road.control('hold', { on: true })).ok, 'hold switched on');
    await page.clickButton('生成详情页套图');
    await assertRunInView(page, { buttons: ['生成详情页套图'], progress: /进行中 3 /, screenshot: () => screenshot('detail-4b-running.png') });
    assert.ok((await road.control('hold', { on: false })).ok, 'hold switched off');
    // Each saved screen is merged into the manifest (with its time); once every screen has
    // finished, the run writes it whole, in screen order, with position, label, file and prompt.
    const finalManifest = () =>
      files()
        .filter((n) => n.startsWith('_set_'))
        .map((n) => {
          try {
            return JSON.parse(readFileSync(join(folder, n), 'utf8'));
          } catch {
            return null; // being written
          }
        })
        .find((m) => m?.images?.length === 3 && m.images.every((e) => !('updatedAt' in e)));
    await waitFor(finalManifest, { timeout: 90000, step: 500, what: 'the final set manifest' });
    await sleep(2000); // a second save would show up now
    assert.equal(pngs().length, 3, 'each screen saved once: ' + pngs().join(', '));
    const manifests = files().filter((n) => n.startsWith('_set_'));
    assert.equal(manifests.length, 1);
    assert.match(manifests[0], /^_set_dt-\d{13}-[a-z0-9]{6}\.json$/);
    const manifest = JSON.parse(readFileSync(join(folder, manifests[0]), 'utf8'));
    assert.equal(manifests[0], `_set_${manifest.groupId}.json`);
    assert.equal(manifest.images.length, 3);
    for (const e of manifest.images) assert.deepEqual(Object.keys(e).sort(), ['fileName', 'positionId', 'positionLabel', 'prompt']);
    const labels = ['首屏KV', '场景A', '标图'];
    assert.deepEqual(manifest.images.map((e) => [e.positionId, e.positionLabel]), keep.map((k, i) => [k, labels[i]]), 'the set file in screen order');
    // The files are numbered by screen: sorted by name they are the screens in order.
    assert.deepEqual(manifest.images.map((e) => e.fileName), pngs().sort());
    manifest.images.forEach((e, i) => assert.match(e.fileName, new RegExp(`^超能详情-dt-\\d{13}-p0${i + 1}-${labels[i]}-详情店\\.png$`)));
    // The drawing model's name goes into the pictures, not its id.
    const drawingModel = await host.run(
      `const id = JSON.parse(sessionStorage.getItem('detailPage:sessionParams')).drawingModel;
       const m = JSON.parse(localStorage.getItem('modelConfigs') || '[]').find((x) => String(x.id) === String(id));
       return { id, name: m && (m.model_name ?? m.modelName) };`,
    );
    assert.ok(drawingModel.name && drawingModel.name !== String(drawingModel.id), 'the drawing model has a name: ' + JSON.stringify(drawingModel));

    await waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 3, { timeout: 30000, what: 'three finished cards' });
    const cardLabels = (await page.cards()).map((c) => c.label).sort();
    const captions = [];
    for (const e of manifest.images) {
      const bytes = readFileSync(join(folder, e.fileName));
      assert.deepEqual(pngSize(bytes), { width: 1728, height: 2304 }, '3:4 at 2K: ' + e.fileName);
      const meta = pngTexts(bytes);
      assert.equal(meta.position_id, e.positionId);
      assert.equal(meta.taskType, 'detail_page');
      assert.equal(meta.prompt, e.prompt);
      assert.equal(meta.ratio, '3:4');
      assert.equal(meta.resolution, '2K');
      assert.equal(meta.model, drawingModel.name);
      captions.push(meta.position_label.slice(0, 4));
    }
    assert.deepEqual(captions.sort(), cardLabels, 'each card shows the caption of its own screen');
    assert.equal(startBalance - (await balance()), charged, 'charged exactly what the buttons showed');
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('detail-5-set.png');

    // ---- a clip of one screen, played
    await page.menu('[data-testid="set-card"]', '生成视频');
    const played = await waitFor(
      () =>
        host.run(
          `const v = document.querySelector('[data-testid="set-card"] video');
           if (!v) return false;
           v.muted = true; if (v.paused) v.play().catch(() => {});
           return v.readyState >= 2 && v.videoWidth > 0 && v.currentTime > 0 ? { w: v.videoWidth, t: v.currentTime } : false;`,
        ),
      { timeout: 120000, step: 500, what: 'the clip playing' },
    );
    assert.ok(played.w > 0);
    await screenshot('detail-6-video.png');

    // ---- the set card of the gallery under the page loads the set back into the grid
    const gid = manifest.groupId;
    const loadedCards = async (labels) => {
      await waitFor(
        async () => {
          const cards = await page.cards();
          const shown = cards.map((c) => c.label).sort();
          return cards.length === labels.length && cards.every((c) => c.status === 'success' && c.loaded) && shown.every((l, i) => l === labels[i]);
        },
        { timeout: 30000, step: 300, what: 'the loaded cards ' + labels.join(' ') },
      );
    };
    await page.clickButton('清空结果');
    await waitFor(async () => (await page.cards()).length === 0, { what: 'an empty grid' });
    const setTile = '[data-testid="gallery-panel"] [data-testid="gallery-tile"]:has([data-testid="set-badge"])';
    await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [setTile]), { timeout: 20000, what: 'the set card in the gallery' });
    // The gallery's set view names each screen by its label, in screen order.
    await host.run(`const t = document.querySelector(arguments[0]); t.scrollIntoView({ block: 'center' }); t.click(); return true;`, [setTile]);
    const shownLabels = await waitFor(
      () =>
        host.run(
          `const m = [...document.querySelectorAll('[data-testid="set-preview"] [data-testid="set-member"]')];
           return m.length === 3 && m.every((x) => x.querySelector('img')?.complete && x.querySelector('img').naturalWidth > 0) ? m.map((x) => x.lastElementChild.innerText.trim()) : false;`,
        ),
      { timeout: 20000, what: 'the set view with its three pictures' },
    );
    assert.deepEqual(shownLabels, labels);
    await screenshot('detail-6b-set-view.png');
    await host.run(`document.querySelector('.ant-modal-wrap:has([data-testid="set-preview"]) .ant-modal-close').click(); return true;`);
    await waitFor(() => host.run('return !document.querySelector(\'[data-testid="set-preview"]\')?.offsetParent'), { what: 'the set view closed' });
    await page.menu(setTile, '加载到编辑区');
    await waitFor(async () => !(await host.url()).includes('loadSet'), { timeout: 20000, what: 'the query dropped' });
    // The set file keeps the labels: the cards show them.
    await loadedCards(cardLabels);
    assert.equal(await host.run('return document.querySelector(\'[data-testid="group-tag"]\').innerText'), '#' + gid.slice(-8));
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('detail-7-loaded-from-gallery.png');

    // ---- the service's saved sets bring the same set back, labelled
    await page.clickButton('清空结果');
    await waitFor(async () => (await page.cards()).length === 0, { what: 'an empty grid again' });
    await page.clickButton('加载历史套图');
    await waitFor(
      () => host.run('return [...document.querySelectorAll(\'[data-testid="set-history"] .ant-list-item\')].some((r) => r.innerText.includes("#" + arguments[0]))', [gid.slice(-8)]),
      { timeout: 20000, what: 'the set among the saved sets' },
    );
    await screenshot('detail-8-saved-sets.png');
    await host.run(
      `const row = [...document.querySelectorAll('[data-testid="set-history"] .ant-list-item')].find((r) => r.innerText.includes('#' + arguments[0]));
       [...row.querySelectorAll('button')].find((b) => b.innerText.replace(/\\s/g, '') === '加载').click(); return true;`,
      [gid.slice(-8)],
    );
    await loadedCards(cardLabels);
    assert.equal(await host.run('return document.querySelector(\'[data-testid="product-title"]\').value'), params.productTitle, 'the set\'s product name');
    assert.equal(await host.run('return document.querySelector(\'[data-testid="group-tag"]\').innerText'), '#' + gid.slice(-8));
    await waitFor(() => host.run('return !document.querySelector(".ant-modal-wrap:not([style*=\\"display: none\\"])")'), { what: 'the dialog closed' });
    await screenshot('detail-9-loaded-saved-set.png');
  });

  const folderOf = async (page) => join(JSON.parse(await page.storage('qz_current_project')).rootPath, '功能图', '超能详情');
  const setFiles = (folder) => readdirSync(folder).filter((n) => n.startsWith('_set_'));
  const readSet = (folder, name) => JSON.parse(readFileSync(join(folder, name), 'utf8'));
  const hold = (on) => road.control('hold', { on }); // off also releases what it holds
  const finishedCards = (page) => waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 3, { timeout: 30000, what: 'three finished cards' });

  /** Presses 生成详情页套图 with the stand-in holding the drawings; answers what the run is checked against. */
  async function heldRun(page) {
    const folder = await folderOf(page);
    const run = {
      folder,
      earlier: pngsIn(folder),
      earlierSets: setFiles(folder),
      params: JSON.parse(await host.run('return sessionStorage.getItem("detailPage:sessionParams")')),
      price: shownPrice(await page.buttonText('生成详情页套图')),
      before: await balance(),
    };
    assert.ok((await hold(true)).ok, 'hold switched on');
    await page.clickButton('生成详情页套图');
    await waitFor(async () => (await road.held()) === 3, { timeout: 30000, what: 'the three screens drawing, held' });
    return run;
  }

  /**
   * The run's screens saved once each into one set file, whole, in screen order, with the header
   * and PNG text of the click (not what the page holds later), charged as the button showed;
   * answers the set file.
   */
  async function savedRun(run) {
    const saved = await savedOnce(run.folder, run.earlier, 3);
    const added = setFiles(run.folder).filter((n) => !run.earlierSets.includes(n));
    assert.equal(added.length, 1, 'one set file for the run: ' + added.join(', '));
    // The set file's last entry follows its picture through the file's queue.
    const set = await waitFor(
      () => {
        try {
          const now = readSet(run.folder, added[0]);
          return now.images.length === run.params.structure.length ? now : false;
        } catch {
          return false; // being written
        }
      },
      { timeout: 15000, step: 300, what: 'every screen in the set file' },
    ).catch(() => readSet(run.folder, added[0]));
    assert.deepEqual(set.images.map((e) => e.positionId), run.params.structure, 'every screen in the set file, in screen order');
    assert.deepEqual([...run.params.structure].sort(), ['annotation', 'kv', 'scene']);
    assert.deepEqual(set.images.map((e) => e.fileName).sort(), saved.map((f) => f.name).sort());
    assert.equal(set.productTitle, run.params.productTitle, 'the header of the click');
    assert.deepEqual(set.params.structure, run.params.structure, 'the structure of the click');
    assert.equal(set.productImages.length, 2, 'both product photos recorded');
    for (const { name, meta } of saved) {
      assert.equal(meta.taskType, 'detail_page', 'PNG text of ' + name);
      assert.equal(meta.ratio, run.params.ratio, 'the ratio of the click');
      assert.equal(meta.group_id, set.groupId);
      assert.equal(meta.prompt, set.images.find((e) => e.fileName === name).prompt);
    }
    assert.equal(run.before - (await balance()), run.price, 'charged once, as the button showed');
    return set;
  }

  test('left for the shop list mid-run: every screen saved once while the seller is away, shown on coming back, charged as shown', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('detail-away-failed.png') });
    const run = await heldRun(page);
    await goToMenu(host, '店铺列表');
    await page.waitText('新建店铺');
    assert.ok((await hold(false)).ok, 'hold switched off');
    const set = await savedRun(run);
    assert.match(await host.url(), /\/projects$/, 'saved while the seller is on the shop list');
    await screenshot('detail-away-1-shop-list.png');

    await goToMenu(host, '超能详情', '电商快捷');
    await page.waitText('AI 详情页生成引擎');
    await finishedCards(page);
    assert.equal(await host.run('return document.querySelector(\'[data-testid="group-tag"]\').innerText'), '#' + set.groupId.slice(-8), 'the run\'s set shown');
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('detail-away-2-back.png');
  });

  test('the shop folder unwritable during a run, no restart: every screen kept with its notice and 重试, saved once when it can be, charged once', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('detail-blocked-failed.png') });
    const run = await heldRun(page);
    const unblock = blockFolder(run.folder);
    assert.ok((await hold(false)).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('detail-blocked-pending.png') });
    await savedRun(run);
    await finishedCards(page);
  });

  let second; // the set file of the restarted run

  test('host killed mid-run, the shop folder unwritable: every screen kept, saved once into a whole set file when it can be, charged once', async () => {
    let page = hostPage(host);
    const run = await heldRun(page);
    const unblock = blockFolder(run.folder);
    host = await road.restartHost(host);
    page = hostPage(host);
    assert.ok((await hold(false)).ok, 'hold switched off');
    await pendingUntilWritable(page, 3, unblock, { screenshot: () => screenshot('detail-10-pending.png') });
    second = await savedRun(run);
  });

  test('the set reopened from the gallery after the restart: one screen regenerated from its product photos, charged as its menu item shows', async () => {
    assert.ok(second, 'the second set was saved');
    const page = hostPage(host);
    const folder = await folderOf(page);
    await host.navigate('app://localhost/ecommerce/detail-page');
    await page.waitText('AI 详情页生成引擎');
    // The page shows the run the restart cut off again, every screen with its saved picture.
    await finishedCards(page);
    assert.equal(await host.run('return document.querySelector(\'[data-testid="group-tag"]\').innerText'), '#' + second.groupId.slice(-8), 'the restarted run\'s set shown');
    await screenshot('detail-10b-shown-after-restart.png');
    // The set's tile shows its cover picture, whose file name carries the set's time stamp.
    const stamp = /dt-\d{13}/.exec(second.images[0].fileName)[0];
    const setTile = `[data-testid="gallery-panel"] [data-testid="gallery-tile"]:has([data-testid="set-badge"]):has(img[src*="${stamp}"])`;
    await host.run(`document.querySelector('[data-testid="gallery-panel"]').scrollIntoView({ block: 'center' }); return true;`);
    const tileNames = () => host.run('return [...document.querySelectorAll(\'[data-testid="gallery-panel"] [data-testid="gallery-tile"]\')].map((t) => t.dataset.name + " " + (t.querySelector("img")?.src ?? ""))');
    await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [setTile]), { timeout: 20000, what: 'the second set in the gallery' }).catch(async (e) => {
      throw new Error(`${e.message}: tiles ${JSON.stringify(await tileNames())}`);
    });
    await page.menu(setTile, '加载到编辑区');
    await waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 3, { timeout: 30000, what: 'the three screens loaded' });

    const earlier = pngsIn(folder);
    const before = await balance();
    await page.recordTexts();
    const label = await page.menu('[data-testid="set-card"][data-position="scene"]', '重新生成', { prefix: true });
    const price = shownPrice(label, /（(\d+)珀币）/);
    const [{ name, meta }] = await savedOnce(folder, earlier, 1).catch(async (e) => {
      await screenshot('detail-11-regenerate-failed.png');
      throw new Error(`${e.message}; cards ${JSON.stringify(await page.cards())}; messages ${JSON.stringify(await page.recorded())}; files ${readdirSync(folder).join(', ')}; set ${readFileSync(join(folder, `_set_${second.groupId}.json`), 'utf8').slice(0, 1500)}`);
    });
    assert.equal(meta.position_id, 'scene');
    const refs = JSON.parse(meta.ref_images ?? '[]');
    assert.equal(refs.length, 2, 'drawn from both product photos of the set: ' + meta.ref_images);
    assert.ok(refs.every((r) => !/^https?:/.test(r)), 'the photos recorded by their shop path: ' + meta.ref_images);
    // The service draws the photo it was sent into the screen, fitted into a box of 78 % x 62 %
    // of the screen from 8 % down: the blue ground of the first photo left of its white block.
    const { width, height } = pngSize(readFileSync(join(folder, name)));
    const scale = Math.min((width * 0.78) / 480, (height * 0.62) / 640);
    const at = [(width - 480 * scale) / 2 + 48 * scale, height * 0.08 + (height * 0.62 - 640 * scale) / 2 + 320 * scale].map(Math.round);
    const [r, g, b] = pixelOf(join(folder, name), at[0], at[1]);
    assert.ok(b > 200 && r < 60 && g < 60, `the first product photo reached the service (pixel ${r},${g},${b})`);
    const after = readSet(folder, `_set_${second.groupId}.json`);
    assert.deepEqual(after.images.map((e) => e.positionId), second.images.map((e) => e.positionId), 'the set file keeps one entry per screen');
    assert.equal(after.images.find((e) => e.positionId === 'scene').fileName, name);
    assert.equal(after.productTitle, second.productTitle, 'the header kept');
    assert.deepEqual(after.productImages, second.productImages);
    await waitFor(async () => before - (await balance()) === price, { timeout: 15000, what: `the balance down by the shown ${price}` });
    await screenshot('detail-11-regenerated.png');
  });

  test('F5 mid-run: the run shown again, every screen finished with its picture and the button at its price, each saved once with the set header and PNG text of the click, charged as shown', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('detail-f5-failed.png') });
    // The restart left no photo nor analysis on the page: the seller gives them again.
    await givePhotos(host, page, road.world.dir);
    await page.clickButton('AI自动分析');
    await waitFor(() => host.run('const b = document.querySelector(\'[data-testid="generate"]\'); return !!b && !b.disabled'), { timeout: 60000, what: 'the analysis applied' });
    await tickScreens(host, page, ['kv', 'scene', 'annotation']);
    const run = await heldRun(page);
    // The reloaded page shows the run again: its three screens, none failed, the button at the
    // run's price, and each screen finished with its saved picture once the drawings arrive.
    let set;
    await reloadMidRun(host, page, {
      landmark: 'AI 详情页生成引擎',
      screens: 3,
      button: '生成详情页套图',
      price: run.price,
      release: () => hold(false),
      saved: async () => void (set = await savedRun(run)),
      screenshot,
      shots: 'detail-f5',
    });
    assert.equal(await host.run('return document.querySelector(\'[data-testid="group-tag"]\').innerText'), '#' + set.groupId.slice(-8), 'the run\'s set shown');
  });
});
