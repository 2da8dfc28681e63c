// The replica and replace road in the real desktop host under Xvfb against the stand-in:
// a replica of three same-size reference pages analysed in two passes, the second page's submit
// receipt lost and found again, the third page's text failing on purpose, two pages saved in
// 功能图/详情页-复刻 with their metadata and the set saved to works; then a fast replace of two
// templates, reloaded (F5) mid-run, that sends no analysis, saves each page once, draws each
// template behind the product and charges what the button showed.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';
import { base64Of, desktopScreenshots, ffmpegPng, pixelOf, shownPrice, useHostRoad } from './host_road.mjs';

const FAST_OPENING = '你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。';
const STORE = '家居旗舰店';

const screenshot = desktopScreenshots();

/** A flat PNG of one colour, made with ffmpeg; answered as base64. */
const photo = (dir, name, colour, size) => base64Of(ffmpegPng(dir, name, { colour, size }));

const cost = (text) => shownPrice(text, /（(\d+(?:\.\d+)?)珀币）/);

describe('replica and replace road in the desktop host', () => {
  const road = useHostRoad({ seller: 'transform', points: 100000, taskDelayMs: 800 });
  let host;
  let page;
  let shopRoot;
  let token;
  const api = (...args) => road.api(...args);
  const control = (...args) => road.control(...args);
  const balance = () => road.balance();
  const folderFiles = (sub) => {
    const dir = join(shopRoot, '功能图', sub);
    return existsSync(dir) ? readdirSync(dir).sort() : [];
  };
  /** The stand-in's records of the page's tasks of one type, as the service received them. */
  const tasksOfType = async (type) => {
    const ids = await host.run(
      `return JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').filter((t) => t.taskType === arguments[0] && typeof t.id === 'number').map((t) => t.id)`,
      [type],
    );
    const out = [];
    for (const id of ids) out.push((await api('GET', `/tasks/${id}`, { token })).data.task);
    return out;
  };
  const paramsOf = (t) => (typeof t.params === 'string' ? JSON.parse(t.params) : t.params);

  /** Records every toast and every unconfirmed-card text the page shows, so none is missed between two looks. */
  const watchScreen = () => page.recordTexts('.ant-message-notice, [data-testid="set-card-unconfirmed"]');
  const waitSeen = (fragment, timeout = 60000) =>
    page.waitRecorded(fragment, { timeout, step: 200, onFailure: () => screenshot('transform-missing-' + fragment.slice(0, 8) + '.png') });

  const cards = () => host.run(`return [...document.querySelectorAll('[data-testid="set-card"]')].map((c) => {
      const img = c.querySelector('img');
      return { position: c.dataset.position, status: c.dataset.status, loaded: !!img && img.complete && img.naturalWidth > 0 };
    });`);
  const waitCards = (want, what, timeout = 90000) =>
    waitFor(
      async () => {
        const c = await cards();
        return JSON.stringify(c.map((x) => `${x.position}:${x.status}`)) === JSON.stringify(want) && c;
      },
      { timeout, step: 300, what },
    ).catch(async (e) => {
      await screenshot('transform-cards-stuck.png');
      throw new Error(`${e.message}; cards: ${JSON.stringify(await cards())}`);
    });

  const upload = async (testId, files) => {
    for (const [i, [name, b64]] of files.entries()) {
      await page.pick(`[data-testid="${testId}-input"]`, name, b64);
      await waitFor(async () => (await host.run(`return document.querySelectorAll('[data-testid="${testId}-tile"] img').length`)) === i + 1, {
        timeout: 30000,
        what: `${i + 1} tiles in ${testId}`,
      });
    }
  };

  /** Picks the page in the page select, then appends `marker` to its drawing text and waits until it is stored. */
  const markPage = async (n, marker, sessionKey) => {
    // Open, pick, and look again: a dropdown still fading out or closed by a re-render is opened anew.
    await waitFor(
      () =>
        host.run(`const want = arguments[0];
          const sel = document.querySelector('[data-testid="page-select"]');
          if (sel.innerText.trim().startsWith(want)) return true;
          const open = [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden)')].find((d) => d.offsetParent !== null);
          const o = open && [...open.querySelectorAll('.ant-select-item-option')].find((x) => x.innerText.trim().startsWith(want));
          if (o) o.click();
          else (sel.querySelector('.ant-select-selector') ?? sel).dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
          return false;`, [`第${n}页`]),
      { step: 400, what: `page ${n} chosen in the page select` },
    ).catch(async (e) => {
      const seen = await host.run(`return [...document.querySelectorAll('.ant-select-item-option')].map((o) => o.innerText.trim()).join(' | ') + ' / chosen: ' + document.querySelector('[data-testid="page-select"]').innerText`);
      await screenshot('transform-page-select.png');
      throw new Error(`${e.message}; options: ${seen}`);
    });
    const el = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: '[data-testid="prompt-text"]' });
    await host.call('POST', `/session/${host.id}/element/${Object.values(el)[0]}/value`, { text: ' ' + marker });
    await host.run(`document.querySelector('[data-testid="prompt-text"]').blur(); return true;`);
    await waitFor(async () => ((await host.run('return sessionStorage.getItem(arguments[0]) || ""', [sessionKey])) || '').includes(marker), {
      what: `the text of page ${n} with ${marker} stored`,
    });
  };

  before(async () => {
    token = await road.token();
    host = await road.startHost();
    page = hostPage(host);
    await page.signIn(road.user);
    shopRoot = await page.createShop(road.shopsDir, STORE);
  });

  test('replica: two passes, a lost receipt found again, a failing third page, two pages saved and the set saved to works', async () => {
    await host.navigate('app://localhost/ecommerce/detail-replica');
    await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="detail-transform"]\')'), { timeout: 60000, what: 'the replica page' });
    await watchScreen();
    await upload('product-images', [
      ['product-a.png', photo(road.world.dir, 'product-a.png', '0xc03028', '600x800')],
      ['product-b.png', photo(road.world.dir, 'product-b.png', '0xa02820', '600x800')],
    ]);
    await upload('reference-images', [1, 2, 3].map((n) => [`ref-${n}.png`, photo(road.world.dir, `ref-${n}.png`, ['0x808080', '0x909090', '0xa0a0a0'][n - 1], '750x1000')]));
    // Nothing analysed yet: generating is refused with the reason under the button.
    assert.equal(await host.run(`return document.querySelector('[data-testid="generate"]').disabled`), true);
    await waitFor(() => host.run(`return (document.querySelector('[data-testid="generate-hint"]')?.innerText ?? '').includes('请先执行复刻分析')`), { what: 'the analysis-required hint' });

    const analysisPrice = cost(await waitFor(async () => {
      const t = await host.run(`return document.querySelector('[data-testid="analyse"]').innerText`);
      return /（\d+(\.\d+)? 珀币）/.test(t) && t;
    }, { what: 'the analysis price' }));
    const start = await balance();
    await host.run(`document.querySelector('[data-testid="analyse"]').click(); return true;`);
    await waitSeen('复刻分析完成，已识别 3 张参考详情页', 90000);
    assert.equal(start - (await balance()), analysisPrice, 'the analysis charged what its button showed');

    const passes = (await tasksOfType('image_analysis')).sort((a, b) => a.id - b.id).map(paramsOf);
    assert.equal(passes.length, 2);
    assert.equal(passes[0].prompt, '分析以下 2 张商品图，提取商品核心事实。');
    assert.equal(passes[0].images.length, 2);
    assert.ok(passes[0].system_prompt.startsWith('你是一名电商商品分析师。'));
    assert.equal(passes[1].images.length, 3);
    assert.equal(passes[1].reference_detail_image_count, 3);
    assert.ok(passes[1].prompt.includes('STRUCTURED_DATA输出'));
    assert.ok(!passes[1].images.some((u) => passes[0].images.includes(u)), 'the second pass sends references only');

    await markPage(2, '[[fault:drop]]', 'detailReplica:tasks');
    await markPage(3, '[[fault:fail]]', 'detailReplica:tasks');
    await host.run(`document.querySelector('[data-testid="generate"]').scrollIntoView({ block: 'center' }); return true;`);
    await screenshot('transform-1-replica-analysed.png');

    const drawPrice = cost(await host.run(`return document.querySelector('[data-testid="generate"]').innerText`));
    const beforeDraw = await balance();
    await host.run(`document.querySelector('[data-testid="generate"]').click(); return true;`);
    await waitSeen('提交确认中');
    await waitSeen('正在与后端核对，请勿重试');
    await waitSeen('有 1 张的提交回执未收到，正在与后端核对，完成后会自动显示');
    await waitCards(['page-1:success', 'page-2:success', 'page-3:failed'], 'page 1 drawn, page 2 found again and drawn, page 3 failed');
    await waitFor(async () => (await cards()).filter((c) => c.loaded).length === 2, { timeout: 30000, what: 'two pages showing their picture' });
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('transform-2-replica-drawn.png');

    const pngs = () => folderFiles('详情页-复刻').filter((n) => n.endsWith('.png'));
    await waitFor(() => pngs().length >= 2, { timeout: 30000, step: 300, what: 'two saved replica pages' });
    await sleep(2000); // a second save would show up now
    assert.equal(pngs().length, 2, 'each drawn page saved once: ' + pngs().join(', '));
    const manifestName = folderFiles('详情页-复刻').find((n) => /^_set_repl-\d+-[a-z0-9]{6}\.json$/.test(n));
    assert.ok(manifestName, 'a set manifest: ' + folderFiles('详情页-复刻').join(', '));
    const readManifest = () => JSON.parse(readFileSync(join(shopRoot, '功能图', '详情页-复刻', manifestName), 'utf8'));
    const manifest = readManifest();
    assert.equal(manifest.promptMode, 'replica');
    assert.deepEqual(manifest.images.map((e) => e.positionId), ['page-1', 'page-2', 'page-3'], 'the manifest holds every page from the start');
    for (const name of pngs()) {
      const meta = pngTexts(readFileSync(join(shopRoot, '功能图', '详情页-复刻', name)));
      assert.equal(meta.promptMode, 'replica', name);
      assert.equal(meta.taskType, 'detail_page_replica');
      assert.equal(meta.group_id, manifest.groupId);
      assert.equal(meta.outputLanguage, 'zh-CN');
      assert.ok(['page-1', 'page-2'].includes(meta.position_id), meta.position_id);
      assert.ok(name.startsWith(manifest.title + '-'), `${name} is named after the set ${manifest.title}`);
    }

    const tasks = await tasksOfType('detail_replica');
    assert.equal(tasks.length, 3, 'one task per page, the lost receipt not sent again');
    for (const b of tasks.map(paramsOf)) {
      assert.equal(b.prompt_mode, 'replica');
      assert.equal(b.output_language, 'zh-CN');
      assert.equal(b.reference_images.length, 2, 'a replica page sends the product pictures only');
    }
    assert.equal(tasks.reduce((sum, t) => sum + t.costPoints, 0), drawPrice, 'the three pages cost what the button showed');
    // Page 3 failed on purpose: its charge went back.
    const failed = tasks.filter((t) => t.status === 'failed');
    assert.equal(failed.length, 1);
    await waitFor(async () => beforeDraw - (await balance()) === drawPrice - failed[0].costPoints, { timeout: 20000, what: 'the failed page refunded' });

    await host.run(`document.querySelector('[data-testid="save-works"]').click(); return true;`);
    await waitSeen('已保存 2 张到作品库');
    const saved = readManifest();
    assert.deepEqual(saved.images.map((e) => e.positionId), ['page-1', 'page-2'], 'exactly the saved pages');
    assert.deepEqual(saved.images.map((e) => e.fileName).sort(), pngs());
    assert.equal(saved.analysisSummary.pageCount, 3);
    assert.equal(pngs().length, 2, 'saving to works wrote no second copy');
  });

  test('fast replace of two templates, reloaded mid-run: no analysis, each page saved once with its template behind the product', async () => {
    await host.navigate('app://localhost/ecommerce/detail-replace');
    await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="detail-transform"]\')'), { timeout: 60000, what: 'the replace page' });
    await upload('product-images', [['product-a.png', photo(road.world.dir, 'product-a.png', '0xc03028', '600x800')]]);
    await upload('reference-images', [
      ['template-green.png', photo(road.world.dir, 'template-green.png', '0x20a040', '790x1200')],
      ['template-blue.png', photo(road.world.dir, 'template-blue.png', '0x2040c0', '790x1200')],
    ]);
    const shown = cost(await waitFor(async () => {
      const t = await host.run(`return document.querySelector('[data-testid="generate"]').innerText`);
      return /（\d+(\.\d+)? 珀币）/.test(t) && !(await host.run(`return document.querySelector('[data-testid="generate"]').disabled`)) && t;
    }, { what: 'the generate price, enabled without an analysis' }));
    const start = await balance();
    const analysesBefore = (await tasksOfType('image_analysis')).length;
    // Held by the stand-in, so the page is reloaded while both pages are still being drawn.
    await control('hold', { on: true });
    await host.run(`document.querySelector('[data-testid="generate"]').click(); return true;`);
    await waitCards(['page-1:running', 'page-2:running'], 'both pages submitted', 60000);
    await waitFor(() => folderFiles('详情页-替换').some((n) => /^_set_replace-.+\.json$/.test(n)), { timeout: 20000, what: 'the set written at the start' });
    await host.run('location.reload(); return true;');
    await waitFor(() => host.run('return document.readyState === "complete" && !!document.querySelector(\'[data-testid="detail-transform"]\')').catch(() => false), {
      timeout: 60000,
      what: 'the page back after the reload',
    });
    await control('hold', { on: false });
    await control('hold', { on: false });
    await waitCards(['page-1:success', 'page-2:success'], 'both pages finished after the reload');
    await waitFor(async () => (await cards()).every((c) => c.loaded), { timeout: 30000, what: 'both pages showing their picture' });

    const pngs = () => folderFiles('详情页-替换').filter((n) => n.endsWith('.png'));
    const manifestName = folderFiles('详情页-替换').find((n) => /^_set_replace-.+\.json$/.test(n));
    const manifest = await waitFor(
      () => {
        const m = JSON.parse(readFileSync(join(shopRoot, '功能图', '详情页-替换', manifestName), 'utf8'));
        return m.images.length === 2 && m.images.every((e) => e.status === 'success' && e.fileName) && m;
      },
      { timeout: 30000, step: 300, what: 'both pages in the manifest' },
    );
    await sleep(2000); // a second save would show up now
    assert.equal(pngs().length, 2, 'each page saved once, also across the reload: ' + pngs().join(', '));
    assert.deepEqual(manifest.images.map((e) => e.fileName).sort(), pngs());
    assert.equal(manifest.promptMode, 'fast_replace');
    for (const key of ['outputLanguage', 'fontStrategy', 'analysisSummary']) assert.ok(!(key in manifest), key);

    assert.equal((await tasksOfType('image_analysis')).length, analysesBefore, 'a fast replace sends no analysis');
    const drawn = (await tasksOfType('detail_replace')).map(paramsOf).sort((a, b) => a.replace_page_index - b.replace_page_index);
    assert.equal(drawn.length, 2);
    for (const b of drawn) {
      assert.equal(b.prompt_mode, 'fast_replace');
      assert.ok(!('output_language' in b), 'no output language in a fast replace');
      assert.equal(b.template_image_index, 2);
      assert.equal(b.reference_images.length, 2);
      assert.ok(b.prompt.startsWith(FAST_OPENING), b.prompt.slice(0, 80));
    }
    assert.notEqual(drawn[0].reference_images[1].url, drawn[1].reference_images[1].url, 'each page ends with its own template');
    assert.equal(start - (await balance()), shown, 'the run charged what the button showed');

    // A corner of each page shows its own template: green behind page 1, blue behind page 2.
    const [first, second] = manifest.images;
    const g = pixelOf(join(shopRoot, '功能图', '详情页-替换', first.fileName), 4, 4);
    const b = pixelOf(join(shopRoot, '功能图', '详情页-替换', second.fileName), 4, 4);
    assert.ok(g[1] > g[0] + 60 && g[1] > g[2] + 60, `green template behind page 1: ${g}`);
    assert.ok(b[2] > b[0] + 60 && b[2] > b[1] + 60, `blue template behind page 2: ${b}`);
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('transform-3-fast-replace.png');
  });

  test('a fast replace with a short wish whose receipt was lost, reloaded before it was found again: found, saved once', async (t) => {
    await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="detail-transform"]\')'), { timeout: 60000, what: 'the replace page' });
    const folder = join(shopRoot, '功能图', '详情页-替换');
    const pngs = () => folderFiles('详情页-替换').filter((n) => n.endsWith('.png'));
    const manifests = () => folderFiles('详情页-替换').filter((n) => /^_set_replace-.+\.json$/.test(n));
    const [pngsBefore, manifestsBefore] = [pngs(), manifests()];
    const drawnBefore = (await tasksOfType('detail_replace')).length;
    await upload('product-images', [['product-a.png', photo(road.world.dir, 'product-a.png', '0xc03028', '600x800')]]);
    await upload('reference-images', [['template-yellow.png', photo(road.world.dir, 'template-yellow.png', '0xd0b020', '790x1200')]]);
    // A wish under 100 characters keeps the fast replace; this one also loses the submit receipt.
    const box = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: '[data-testid="prompt-text"]' });
    await host.call('POST', `/session/${host.id}/element/${Object.values(box)[0]}/value`, { text: '[[fault:drop]]' });
    await page.waitText('快速替换模式');
    const shown = cost(await waitFor(async () => {
      const t = await host.run(`return document.querySelector('[data-testid="generate"]').innerText`);
      return /（\d+(\.\d+)? 珀币）/.test(t) && t;
    }, { what: 'the generate price' }));
    const start = await balance();
    await control('hold', { on: true });
    await watchScreen();
    await host.run(`document.querySelector('[data-testid="generate"]').click(); return true;`);
    await waitSeen('提交确认中');
    const placeholder = await host.run(`return JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').some((r) => r.page === 'detail-transform-replace' && typeof r.id === 'string' && r.status !== 'failed')`);
    t.diagnostic(placeholder ? 'reloaded while the store still held the placeholder' : 'the store had found the task before the reload');
    await host.run('location.reload(); return true;');
    await waitFor(() => host.run('return document.readyState === "complete" && !!document.querySelector(\'[data-testid="detail-transform"]\')').catch(() => false), {
      timeout: 60000,
      what: 'the page back after the reload',
    });
    await control('hold', { on: false });
    await waitCards(['page-1:success'], 'the page found again and drawn after the reload');
    await waitFor(() => pngs().length > pngsBefore.length, { timeout: 30000, step: 300, what: 'the page saved' });
    await sleep(2000); // a second save would show up now
    const added = pngs().filter((n) => !pngsBefore.includes(n));
    assert.equal(added.length, 1, 'saved once: ' + added.join(', '));
    const [name] = manifests().filter((n) => !manifestsBefore.includes(n));
    const manifest = JSON.parse(readFileSync(join(folder, name), 'utf8'));
    assert.deepEqual(manifest.images.map((e) => [e.positionId, e.status, e.fileName]), [['page-1', 'success', added[0]]]);
    assert.equal(manifest.promptMode, 'fast_replace');
    const drawn = await tasksOfType('detail_replace');
    assert.equal(drawn.length, drawnBefore + 1, 'one task, not sent again');
    const body = paramsOf(drawn.sort((a, b) => b.id - a.id)[0]);
    assert.ok(body.prompt.startsWith(FAST_OPENING));
    assert.ok(body.prompt.includes('【补充要求】[[fault:drop]]\n\n最终生成一张完整'), 'the wish closes the fast prompt: ' + body.prompt.slice(-120));
    assert.equal(start - (await balance()), shown, 'charged once, as shown');
    await host.run(`document.querySelector('[data-testid="result-grid"]').scrollIntoView({ block: 'start' }); return true;`);
    await screenshot('transform-5-found-after-reload.png');
  });
});
