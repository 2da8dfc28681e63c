// The poster, buyer-show and analysis roads in the real desktop host under Xvfb against the
// stand-in: a shop "我的店", two product photos and one style photo, a creative analysis and the
// three core directions saved as one set (files, metadata, manifest), a quick second run that
// leaves the first alone, a reload mid-run that still finishes, the set loaded back, two
// buyer-show photos, two chat answers kept as reports, and the balance falling by exactly the
// estimates the buttons showed. An F5 while a run draws, and one while a card of a set loaded
// back is drawn again, show the set again with its cards, progress and prices; each result is
// saved once in its set with the PNG text of the click, charged as shown.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { base64Of, desktopScreenshots, ffmpegPng, pngsIn, reloadMidRun, savedOnce, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** A real PNG made with ffmpeg: a white block on a coloured ground; answered as base64. */
const photo = (dir, name, colour) =>
  base64Of(ffmpegPng(dir, name, { colour, size: '480x480', vf: 'drawbox=x=120:y=120:w=240:h=240:color=white@0.8:t=fill' }));

describe('poster, buyer-show and analysis roads in the desktop host', () => {
  const road = useHostRoad({ seller: 'poster', points: 20000, taskDelayMs: 400 });
  let host;
  const balance = () => road.balance();

  test('a poster set, a quick rerun, a reload, the set loaded back, buyer shows and chat reports', async () => {
    host = await road.startHost();
    const page = hostPage(host);
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '我的店');

    let charged = 0;
    const startBalance = await balance();

    // ---- poster: photos and analysis
    await host.navigate('app://localhost/ecommerce/main-poster');
    await page.waitText('主图海报方案');
    await page.pickFiles('[data-testid="poster-product-grid"] input[type=file]', [
      ['a.png', photo(road.world.dir, 'a.png', 'blue')],
      ['b.png', photo(road.world.dir, 'b.png', 'green')],
    ]);
    await page.waitText('商品图（2/8）');
    await page.pickFiles('[data-testid="poster-style-grid"] input[type=file]', [['s.png', photo(road.world.dir, 's.png', 'orange')]]);
    await page.waitText('(人物/场景)（1/8）');
    await screenshot('poster-1-photos.png');
    charged += shownPrice(await page.buttonText('创意分析'));
    await page.clickButton('创意分析');
    await page.waitText('灵感分析完成', 60000);
    await page.waitText('已选 3');
    await screenshot('poster-2-analysed.png');

    // ---- the first run and a quick second one
    const folder = join(shopRoot, '功能图', '主图海报');
    const files = () => (existsSync(folder) ? readdirSync(folder) : []);
    const manifests = () => files().filter((n) => /^_set_.+\.json$/.test(n)).map((n) => JSON.parse(readFileSync(join(folder, n), 'utf8')));
    const generation = shownPrice(await page.buttonText('生成主图海报'));
    await page.clickButton('生成主图海报');
    await page.waitText('已提交 3 个位置');
    await page.clickButton('生成主图海报');
    charged += 2 * generation;
    await waitFor(() => manifests().length === 2 && manifests().every((m) => m.images.filter((i) => i.status === 'success').length === 3), {
      timeout: 120000, step: 500, what: 'two sets of three saved slots',
    });
    await sleep(2000);
    const pngs = files().filter((n) => n.endsWith('.png'));
    assert.equal(pngs.length, 6, 'each result saved once: ' + pngs.join(', '));
    for (const m of manifests()) {
      assert.equal(m.taskType, 'main_poster');
      assert.match(m.title, /^主图海报-我的店-通用-.+-电商-00[12]$/);
      const labels = m.images.map((i) => i.positionLabel);
      assert.deepEqual(labels, ['完整海报图', '最强视觉氛围图', '经典使用氛围图']);
      for (const [n, slot] of m.images.entries()) {
        assert.equal(slot.fileName, `${m.title}-${slot.positionLabel}-00${n + 1}.png`, 'member file name');
        assert.equal(slot.imageSeq, n + 1);
        const meta = pngTexts(readFileSync(join(folder, slot.fileName)));
        assert.equal(meta.group_id, m.groupId, 'group in the metadata of ' + slot.fileName);
        assert.equal(meta.set_title, m.title);
        assert.equal(meta.image_seq, String(n + 1));
        assert.equal(meta.taskType, 'main_poster');
      }
    }
    const [first, second] = manifests().sort((a, b) => a.title.localeCompare(b.title));
    assert.ok(first.images.every((i) => i.fileName.startsWith(first.title + '-')), 'the first run keeps its own slots');
    assert.ok(second.images.every((i) => i.fileName.startsWith(second.title + '-')));
    await page.waitText('✓3');
    await waitFor(() => host.run('return [...document.querySelectorAll(\'[data-testid="poster-results"] img\')].filter((i) => i.complete && i.naturalWidth > 0).length === 3'), {
      timeout: 20000, what: 'the three results of the run on screen',
    });
    await screenshot('poster-3-two-runs.png');

    // ---- a reload mid-run still finishes
    const before = manifests().length;
    await page.clickButton('生成主图海报');
    charged += generation;
    await page.waitText('已提交 3 个位置');
    await host.run('location.reload(); return true;');
    await waitFor(() => manifests().length === before + 1 && manifests().every((m) => m.images.filter((i) => i.status === 'success').length === 3), {
      timeout: 120000, step: 500, what: 'the set started before the reload, finished',
    }).catch(async (e) => {
      // Say where it stood: the sets on disk and the page's task records.
      await screenshot('poster-4-reload-stuck.png').catch(() => {});
      const tasks = await host.run(`return JSON.stringify(JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').map((t) => {
        const { prompt, resultData, ...rest } = t;
        return { ...rest, result: resultData ? Object.keys(resultData) : null };
      }))`).catch((err) => String(err));
      const sets = manifests().map((m) => `${m.title}: ${m.images.map((i) => `${i.positionId}=${i.status}`).join(' ')}`);
      throw new Error(`${e.message}\nsets: ${sets.join(' | ')}\ntasks: ${String(tasks).slice(0, 6000)}`);
    });
    await sleep(2000);
    const all = files().filter((n) => n.endsWith('.png'));
    assert.equal(all.length, 9, 'each result saved once: ' + all.join(', ') + ' | sets: ' + manifests().map((m) => m.images.map((i) => `${i.taskId}:${i.fileName}`).join(' ')).join(' | '));
    await screenshot('poster-4-after-reload.png');

    // ---- the gallery's set card opens the set on the page
    await host.navigate('app://localhost/ecommerce/main-poster?loadSet=' + encodeURIComponent(first.groupId));
    await page.waitText(`已加载「${first.title}」(3 张)`);
    await waitFor(() => host.run('return [...document.querySelectorAll(\'[data-testid="poster-results"] img\')].filter((i) => i.complete && i.naturalWidth > 0).length'), {
      timeout: 20000, what: 'the loaded set shown',
    });
    await screenshot('poster-5-loaded-set.png');

    // ---- buyer show: two photos
    await host.navigate('app://localhost/ecommerce/feature-image');
    await page.waitText('生成结果');
    await page.pickFiles('[data-testid="buyer-product-grid"] input[type=file]', [['p.png', photo(road.world.dir, 'p.png', 'purple')]]);
    await page.waitText('商品图（1/4）');
    const buyer = shownPrice(await page.buttonText('生成买家秀'));
    await page.clickButton('生成买家秀');
    charged += buyer;
    await page.waitText('已提交 2 个绘图任务');
    const buyerFolder = join(shopRoot, '功能图', '买家秀');
    const buyerPngs = () => (existsSync(buyerFolder) ? readdirSync(buyerFolder).filter((n) => n.endsWith('.png')) : []);
    await waitFor(() => buyerPngs().length >= 2, { timeout: 60000, step: 500, what: 'two buyer-show photos' });
    await sleep(2000);
    assert.equal(buyerPngs().length, 2, 'saved once: ' + buyerPngs().join(', '));
    for (const name of buyerPngs()) assert.equal(pngTexts(readFileSync(join(buyerFolder, name))).taskType, 'feature_image');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="buyer-card"][data-status="success"] img\').length === 2'), { what: 'two cards shown' });
    await screenshot('poster-6-buyer-show.png');

    assert.equal(startBalance - (await balance()), charged, 'charged exactly what the buttons showed');

    // ---- analysis chat: two answers, each append kept as a report
    await host.navigate('app://localhost/analysis/image');
    await page.waitText('对话记录');
    await page.typeInto('[data-testid="analysis-prompt"]', '你好');
    charged += shownPrice(await page.buttonText('分析对话'));
    await page.clickButton('分析对话');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length === 1'), { timeout: 60000, what: 'the first answer' });
    await page.pickFiles('[data-testid="analysis-drop"] + input[type=file]', [['q.png', photo(road.world.dir, 'q.png', 'red')]]);
    await page.waitText('有图：专业电商视觉分析');
    await page.setText('[data-testid="analysis-prompt"]', '看看');
    charged += shownPrice(await page.buttonText('分析对话'));
    await page.clickButton('分析对话');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="conversation-entry"]\').length === 2'), { timeout: 60000, what: 'the second answer' });
    await page.waitText('八、优化建议');
    const reportFolder = join(shopRoot, '功能图', 'image-analysis');
    const reports = () => (existsSync(reportFolder) ? readdirSync(reportFolder).filter((n) => /^analysis_\d+\.md$/.test(n)) : []);
    await waitFor(() => reports().length >= 2, { timeout: 20000, what: 'two report files' });
    const latest = reports().sort().pop();
    const report = readFileSync(join(reportFolder, latest), 'utf8');
    assert.match(report, /^--- 对话 1 ---\n\[用户\] 你好\n\[AI\] /);
    assert.match(report, /--- 对话 2 ---\n\[用户\] 看看/);
    await screenshot('poster-7-analysis.png');
    assert.equal(startBalance - (await balance()), charged, 'each chat turn charged what its button showed');
  });

  const hold = (on) => road.control('hold', { on }); // off also releases what it holds
  const LABELS = ['完整海报图', '最强视觉氛围图', '经典使用氛围图'];
  const folderOf = async (page) => join(JSON.parse(await page.storage('qz_current_project')).rootPath, '功能图', '主图海报');
  const setFiles = (folder) => readdirSync(folder).filter((n) => /^_set_.+\.json$/.test(n)).map((n) => JSON.parse(readFileSync(join(folder, n), 'utf8')));
  const finishedCards = (page) =>
    waitFor(async () => {
      const cards = await page.cards();
      return cards.length === 3 && cards.every((c) => c.status === 'success' && c.loaded);
    }, { timeout: 30000, what: 'three finished cards' });

  test('F5 mid-run and mid-regeneration of a set loaded back: shown again, each result saved once in its set with its PNG text, charged as shown', async () => {
    const page = hostPage(host, { onWaitFailure: () => screenshot('poster-f5-failed.png') });
    const folder = await folderOf(page);
    // The seller starts over with two photos and a new analysis.
    await host.navigate('app://localhost/ecommerce/main-poster');
    await page.waitText('主图海报方案');
    await page.clickButton('清空所有');
    await page.waitText('商品图（0/8）');
    await page.pickFiles('[data-testid="poster-product-grid"] input[type=file]', [
      ['a.png', photo(road.world.dir, 'a.png', 'blue')],
      ['b.png', photo(road.world.dir, 'b.png', 'green')],
    ]);
    await page.waitText('商品图（2/8）');
    await page.clickButton('创意分析');
    await page.waitText('灵感分析完成', 60000);
    await page.waitText('已选 3');

    // ---- an F5 while the run's three directions draw
    const run = { earlier: pngsIn(folder), price: shownPrice(await page.buttonText('生成主图海报')), before: await balance() };
    assert.ok((await hold(true)).ok, 'hold switched on');
    await page.clickButton('生成主图海报');
    await page.waitText('已提交 3 个位置');
    await waitFor(async () => (await road.held()) === 3, { timeout: 30000, what: 'the three directions drawing, held' });
    let set;
    await reloadMidRun(host, page, {
      landmark: '主图海报方案',
      screens: 3,
      button: '生成主图海报',
      price: run.price,
      release: () => hold(false),
      saved: async () => {
        const saved = await savedOnce(folder, run.earlier, 3);
        const names = saved.map((f) => f.name);
        const cover = `-${LABELS[0]}-001.png`;
        const title = (names.find((n) => n.endsWith(cover)) ?? '').slice(0, -cover.length);
        const entries = () => setFiles(folder).find((m) => m.title === title)?.images ?? [];
        // The saver writes each member's entry after its file: the set file completes behind them.
        await waitFor(() => entries().length === 3 && entries().every((i) => i.status === 'success'), { timeout: 60000, step: 500, what: 'the set file ' + title + ' complete' }).catch(async (e) => {
          const saves = await host.run(`return JSON.stringify(JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').filter((t) => t.page === 'main-poster').map((t) => [t.id, t.status, t.pageContext?.positionId, t.save]))`).catch((err) => String(err));
          const notice = ((await page.text()).match(/\d+ 个已付费结果待保存[^\n]*/) ?? [''])[0];
          throw new Error(`${e.message}: ${JSON.stringify(entries().map((i) => [i.positionId, i.status, i.fileName]))}; notice: ${notice}; saves: ${String(saves).slice(0, 3000)}`);
        });
        set = setFiles(folder).find((m) => m.title === title);
        assert.match(set.title, /^主图海报-我的店-通用-.+-电商-\d{3}$/);
        assert.deepEqual(set.images.map((i) => [i.positionLabel, i.status, i.fileName]), LABELS.map((l, n) => [l, 'success', `${set.title}-${l}-00${n + 1}.png`]));
        assert.equal(set.storeName, '我的店', 'the header of the click');
        assert.equal(set.productImageCount, 2);
        for (const { name, meta } of saved) {
          assert.equal(meta.group_id, set.groupId, 'PNG text of ' + name);
          assert.equal(meta.set_title, set.title);
          assert.equal(meta.taskType, 'main_poster');
        }
        assert.equal(run.before - (await balance()), run.price, 'charged once, as the button showed');
      },
      screenshot,
      shots: 'poster-f5',
      pressable: true,
    });

    // ---- the first set loaded back, one card drawn again, an F5 while it draws
    const first = setFiles(folder).find((m) => m.title.endsWith('-001'));
    assert.ok(first, 'the first set is in the folder');
    await page.clickButton('加载历史套图');
    await waitFor(
      () =>
        host.run(
          `const row = [...document.querySelectorAll('[data-testid="set-history"] .ant-list-item')].find((r) => r.innerText.includes(arguments[0]));
           row?.querySelector('button')?.click(); return !!row;`,
          [first.title],
        ),
      { timeout: 20000, what: 'the first set in the history list' },
    );
    await page.waitText(`已加载「${first.title}」(3 张)`);
    await finishedCards(page);
    const redraw = { earlier: pngsIn(folder), before: await balance() };
    assert.ok((await hold(true)).ok, 'hold switched on');
    redraw.price = shownPrice(await page.menu('[data-testid="set-card"][data-position="selling_detail"]', '重新生成', { prefix: true }));
    await waitFor(async () => (await road.held()) === 1, { timeout: 30000, what: 'the card drawing again, held' });
    await host.run('location.reload(); return true;');
    await page.waitText('主图海报方案', 60000);
    await waitFor(async () => (await page.cards()).length === 3, { timeout: 30000, step: 300, what: 'the set\'s three cards shown again' });
    assert.ok((await page.cards()).every((c) => c.status !== 'failed'), 'no card shown failed');
    await waitFor(async () => (await page.cards()).filter((c) => c.status === 'success' && c.loaded).length === 2, { timeout: 30000, what: 'the two other cards with their pictures' });
    await screenshot('poster-f5-3-redrawing.png');
    assert.ok((await hold(false)).ok, 'hold switched off');
    const [{ name, meta }] = await savedOnce(folder, redraw.earlier, 1);
    await finishedCards(page);
    const after = setFiles(folder).find((m) => m.groupId === first.groupId);
    assert.deepEqual(after.images.map((i) => i.positionId), first.images.map((i) => i.positionId), 'one entry per direction');
    assert.equal(after.images.find((i) => i.positionId === 'selling_detail').fileName, name, 'the new picture in its slot');
    assert.deepEqual(after.images.filter((i) => i.positionId !== 'selling_detail'), first.images.filter((i) => i.positionId !== 'selling_detail'), 'the other slots left alone');
    const header = ({ images, ...rest }) => rest;
    assert.deepEqual(header(after), header(first), 'the set file keeps its header');
    assert.equal(meta.group_id, first.groupId, 'PNG text of ' + name);
    assert.equal(meta.set_title, first.title);
    assert.equal(meta.position_id, 'selling_detail');
    assert.equal(redraw.before - (await balance()), redraw.price, 'charged once, as the menu item showed');
    await screenshot('poster-f5-4-redrawn.png');
  });
});
