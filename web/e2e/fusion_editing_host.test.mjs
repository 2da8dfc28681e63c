// The fusion, white-background, outpaint and inpaint pages in the real desktop host under Xvfb
// against the stand-in. Each result lands once in its shop folder, the balance falls by exactly
// the estimates the buttons showed, and the outpaint result is the service's picture unchanged.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { crc32, deflateSync } from 'node:zlib';
import { join } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { desktopScreenshots, pointsOf, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** A PNG chunk: length, type, data and the CRC over type and data. */
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

/**
 * A real PNG of the given size (a coloured disc on white), so each picture is told apart by its
 * size. Encoded here: a filter run would take seconds a picture on a busy machine.
 */
function photo(dir, name, w, h, colour = '60:110:200') {
  const [r, g, b] = colour.split(':').map(Number);
  const radius = Math.min(w, h) / 3;
  const raw = Buffer.alloc((w * 3 + 1) * h, 255);
  for (let y = 0; y < h; y++) {
    const row = y * (w * 3 + 1);
    raw[row] = 0;
    const dy = y - h / 2;
    if (Math.abs(dy) >= radius) continue;
    const half = Math.sqrt(radius * radius - dy * dy);
    for (let x = Math.ceil(w / 2 - half); x < w / 2 + half; x++) {
      const at = row + 1 + x * 3;
      raw[at] = r;
      raw[at + 1] = g;
      raw[at + 2] = b;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  const bytes = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 1 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
  writeFileSync(join(dir, name), bytes);
  return bytes.toString('base64');
}

const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

const started = Date.now();
/** A timed line in the log, so a slow step on a busy machine can be found. */
const mark = (what) => console.log(`# +${((Date.now() - started) / 1000).toFixed(1)} s ${what}`);

function helpers(host) {
  return {
    ...hostPage(host),
    watchToasts() {
      return this.recordTexts();
    },
    waitToast(fragment, timeout = 30000) {
      return this.waitRecorded(fragment, { timeout });
    },
    count(selector) {
      return host.run('return document.querySelectorAll(arguments[0]).length', [selector]);
    },
    /**
     * Right-clicks the first card and picks library > category from its menu. A re-render can close
     * the menu between the steps, so each attempt opens it afresh; a time-out names what was shown.
     */
    async sendFromCard(cardSelector, library, category, shot) {
      const attempt = () =>
        host.run(
          `const [card, library, category] = arguments;
           const shown = (el) => el && el.offsetParent !== null;
           const pick = () => [...document.querySelectorAll('.ant-dropdown-menu-submenu-popup .ant-dropdown-menu-item')].find((x) => shown(x) && x.innerText.trim() === category);
           const item = pick();
           if (item) { item.click(); return 'sent'; }
           const title = [...document.querySelectorAll('.ant-dropdown-menu-submenu-title')].find((x) => shown(x) && x.innerText.includes(library));
           if (title) { title.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })); title.dispatchEvent(new MouseEvent('mouseenter', { bubbles: true })); return 'hovered'; }
           document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
           const el = document.querySelector(card);
           if (!el) return 'no card';
           el.scrollIntoView({ block: 'center' });
           const r = el.getBoundingClientRect();
           el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2 }));
           return 'opened';`,
          [cardSelector, library, category],
        );
      let last = '';
      try {
        await waitFor(
          async () => {
            last = await attempt();
            if (last === 'hovered' && shot) {
              await screenshot(shot);
              shot = '';
            }
            return last === 'sent';
          },
          { timeout: 30000, step: 700, what: `${library} > ${category} from ${cardSelector}` },
        );
      } catch (e) {
        const menus = await host.run(`return [...document.querySelectorAll('.ant-dropdown-menu')].filter((m) => m.offsetParent !== null).map((m) => m.innerText.replace(/\\s+/g, ' ')).join(' | ')`);
        await screenshot('menu-timeout.png');
        throw new Error(`${e.message}; last step: ${last}; visible menus: ${menus || '(none)'}`);
      }
    },
  };
}

describe('fusion, white background, outpaint and inpaint in the desktop host', () => {
  const road = useHostRoad({ seller: 'fu', points: 20000, taskDelayMs: 300 });
  let host;
  let page;
  let shopRoot;
  const api = (...args) => road.api(...args);
  const control = async (path, body) => {
    assert.ok((await road.control(path, body)).ok, `control ${path}`);
  };
  let token = '';
  const balance = async () => {
    const login = await road.login();
    token = login.access_token ?? login.token ?? token;
    return pointsOf(login);
  };
  const files = (...parts) => {
    const dir = join(shopRoot, ...parts);
    // A file still being written is a hidden temporary that the host renames (or removes) at any
    // moment: leave those out, and read the entry types from the listing instead of a later stat.
    if (!existsSync(dir)) return [];
    return readdirSync(dir, { withFileTypes: true })
      .filter((e) => e.isFile() && !(e.name.startsWith('.') && e.name.endsWith('.tmp')))
      .map((e) => e.name)
      .sort();
  };
  /** Every file under the shop except the staging area of uploads. */
  const allFiles = (dir = shopRoot, prefix = '') =>
    readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
      e.isDirectory() ? (e.name === '用户数据' ? [] : allFiles(join(dir, e.name), prefix + e.name + '/')) : [prefix + e.name],
    );
  /** The page's task records of one type, as the store keeps them. */
  const recordsOfType = (type) =>
    host.run(`return JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').filter((t) => t.taskType === arguments[0] && typeof t.id === 'number').map((t) => ({ id: t.id, status: t.status, saved: (t.resultData?.savedPaths ?? []).length }))`, [type]);
  /**
   * Waits until n tasks of the type are finished in the store and each carries the paths it was
   * saved under: from then on neither the page nor the poller saves that result again.
   */
  const settled = (type, n, timeout = 60000) =>
    waitFor(
      async () => {
        const list = await recordsOfType(type);
        return list.length === n && list.every((t) => t.status === 'success' && t.saved === 1) && list;
      },
      { timeout, step: 500, what: `${n} ${type} tasks finished and saved (store: ${type})` },
    ).catch(async (e) => {
      throw new Error(`${e.message}; records: ${JSON.stringify(await recordsOfType(type))}`);
    });
  const tasksOfType = async (type) => {
    const ids = await host.run(`return JSON.parse(localStorage.getItem('qz_running_tasks') || '[]').filter((t) => t.taskType === arguments[0] && typeof t.id === 'number').map((t) => t.id)`, [type]);
    const out = [];
    for (const id of ids) out.push((await api('GET', `/tasks/${id}`, { token })).data.task);
    return out;
  };

  before(async () => {
    host = await road.startHost();
    page = helpers(host);
    await page.signIn(road.user);
    shopRoot = await page.createShop(road.shopsDir, '家居旗舰店');
    await balance();
    mark('signed in, shop created');
  });

  test('fusion: analysis prefills the parameters, one drawing per background with every picture in order, a set of three', async () => {
    await host.navigate('app://localhost/ecommerce/change-bg');
    await page.waitText('商品融合方案');
    await page.watchToasts();
    // two products and three backgrounds, each of its own width
    const sizes = [[300, 300], [320, 300], [400, 300], [420, 300], [440, 300]];
    for (const [i, [w, h]] of sizes.entries()) {
      const grid = i < 2 ? 'fusion-products' : 'fusion-backgrounds';
      const before = await page.count(`[data-testid="${grid}"] [data-testid="image-grid-tile"]`);
      await page.pick(`[data-testid="${grid}"] input[type="file"]`, `f${i}.png`, photo(road.world.dir, `f${i}.png`, w, h));
      await waitFor(async () => (await page.count(`[data-testid="${grid}"] [data-testid="image-grid-tile"]`)) === before + 1, { timeout: 20000, what: `picture ${i} taken` });
    }
    await page.waitText('背景|参考图（3/20）');
    mark('fusion: pictures in');
    await page.clickButton('商品融合分析');
    await page.waitToast('商品融合分析完成，12 项参数已自动预填', 60000);
    await host.run(`[...document.querySelectorAll('.ant-collapse-header')].find((h) => h.innerText.includes('融合创作参数')).click(); return true;`);
    // the stand-in answers the last option of each parameter: none of them the reuse default
    await page.waitText('融合创作参数 (已预填)');
    await page.waitText('锁定俯视');
    await page.waitText('黄金时刻');
    await host.run(`document.querySelector('[data-testid="fusion-controls"]').scrollIntoView({ block: 'center' }); return true;`);
    await screenshot('fusion-1-analysed.png');
    mark('fusion: analysed');

    const label = await page.buttonText('生成智能融图');
    const m = /生成智能融图（(\d+) 珀币）/.exec(label);
    assert.ok(m, 'the button shows the estimate: ' + label);
    const estimate = Number(m[1]);
    const before = await balance();
    // The drawings take a while, and the page is reloaded (F5) while they run: every result is
    // still saved, once, and the set keeps the header written at submit.
    await control('hold', { on: true });
    // A double click: one set is drawn and charged
    assert.equal(await page.doubleClick('生成智能融图'), 2, 'both clicks reached the button');
    await page.waitToast('已提交 3 张');
    await waitFor(() => files('功能图', '智能融图').some((n) => /^_set_fusion-.+\.json$/.test(n)), { timeout: 20000, what: 'the set written at submit' });
    await host.navigate('app://localhost/ecommerce/change-bg');
    await page.waitText('商品融合方案');
    await control('hold', { on: false });
    await page.watchToasts();
    mark('fusion: reloaded');
    await waitFor(() => files('功能图', '智能融图').filter((n) => n.endsWith('.png')).length >= 3, { timeout: 90000, step: 500, what: 'three fusion pictures' });
    const manifestName = await waitFor(
      () => {
        const name = files('功能图', '智能融图').find((n) => /^_set_fusion-.+\.json$/.test(n));
        if (!name) return false;
        const m = JSON.parse(readFileSync(join(shopRoot, '功能图', '智能融图', name), 'utf8'));
        return m.images.length === 3 && m.images.every((s) => s.status === 'success' && s.fileName && s.localPath) && name;
      },
      { timeout: 30000, step: 500, what: 'a manifest of three successes' },
    );
    const manifest = JSON.parse(readFileSync(join(shopRoot, '功能图', '智能融图', manifestName), 'utf8'));
    assert.equal(manifest.taskType, 'product_fusion');
    assert.match(manifest.title, /^智能融图-.+-\d{3}$/);
    assert.ok(manifest.createdAt, 'createdAt kept');
    assert.deepEqual(manifest.images.map((s) => s.positionLabel), ['复用背景 1', '复用背景 2', '复用背景 3']);
    await settled('product_fusion', 3);
    await sleep(1000);
    const pngs = files('功能图', '智能融图').filter((n) => n.endsWith('.png'));
    assert.equal(pngs.length, 3, 'each picture saved once: ' + pngs.join(', '));
    assert.deepEqual([...manifest.images.map((s) => s.fileName)].sort(), pngs);
    await page.waitText('✓3');
    // the card's gallery menu copies its picture into a library, once
    await page.sendFromCard('[data-testid="fusion-slot"][data-status="success"]', '存入素材库', '背景素材', 'fusion-3-menu.png');
    await waitFor(() => files('素材库', '背景素材').length === 1, { timeout: 20000, what: 'the fusion picture in 素材库/背景素材' });
    await page.waitToast('已发送到素材库 - 背景素材');
    await screenshot('fusion-2-results.png');
    mark('fusion: saved');

    // each drawing went as product_fusion with the five pictures, products first, in order
    const tasks = await tasksOfType('product_fusion');
    assert.equal(tasks.length, 3);
    for (const t of tasks) {
      const refs = (t.params.reference_images ?? []).map((r) => r.url);
      assert.equal(refs.length, 5, 'five pictures: ' + JSON.stringify(t.params).slice(0, 300));
      const widths = [];
      for (const url of refs) widths.push(pngSize(Buffer.from(await (await fetch(new URL(url, road.cloud.baseUrl))).arrayBuffer()))[0]);
      assert.deepEqual(widths, sizes.map(([w]) => w));
    }
    assert.equal(before - (await balance()), estimate, 'charged as estimated');
    assert.equal(files('素材库', '背景素材').length, 1, 'sent once');
  });

  test('white background: three pictures priced per picture, reloaded mid-run, three materials, charged three times the price', async () => {
    await host.navigate('app://localhost/ecommerce/white-background');
    await page.waitText('待处理商品图（0/12）');
    await page.watchToasts();
    const sources = [[2400, 1800], [640, 640], [800, 600]];
    for (const [i, [w, h]] of sources.entries()) {
      await page.pick('[data-testid="white-bg-sources"] input[type="file"]', `w${i}.png`, photo(road.world.dir, `w${i}.png`, w, h, '200:60:60'));
      await page.waitText(`待处理商品图（${i + 1}/12）`, 20000);
    }
    const costLine = await waitFor(async () => {
      const t = await host.run('return document.querySelector(\'[data-testid="white-bg-cost"]\').innerText');
      return /预估消耗：\d+ 珀币/.test(t) && t;
    }, { what: 'the cost line' });
    const m = /^预估消耗：(\d+) 珀币（(\d+)珀币\/张 × 3张）$/.exec(costLine.trim());
    assert.ok(m, 'cost line: ' + costLine);
    const [total, per] = [Number(m[1]), Number(m[2])];
    assert.equal(total, per * 3);
    assert.match(await page.buttonText('生成白底图'), new RegExp(`生成白底图（${total} 珀币）`));
    const before = await balance();
    // reloaded (F5) while the three run: each is still saved once
    await control('hold', { on: true });
    await page.clickButton('生成白底图');
    await page.waitToast('已提交 3 个任务');
    await host.navigate('app://localhost/ecommerce/white-background');
    await page.waitText('生成结果');
    await control('hold', { on: false });
    await page.watchToasts();
    mark('white background: reloaded');
    await waitFor(() => files('素材库', '白底图').length >= 3, { timeout: 90000, step: 500, what: 'three white-background materials' });
    await page.waitText('3 成功', 30000);
    await settled('white_background', 3);
    await sleep(1000);
    const saved = files('素材库', '白底图');
    assert.equal(saved.length, 3, 'saved once each: ' + saved.join(', '));
    for (const n of saved) assert.match(n, /^material_\d+(-\d+)?\.png$/);
    await page.watchToasts();
    await page.sendFromCard('[data-testid="white-bg-result"][data-status="success"]', '存入作品库', '主图', 'whitebg-2-menu.png');
    await waitFor(() => files('作品库', '主图').length === 1, { timeout: 20000, what: 'the white-background picture in 作品库/主图' });
    await page.waitToast('已发送到作品库 - 主图');
    await screenshot('whitebg-1-results.png');
    mark('white background: saved');
    assert.equal(before - (await balance()), total, 'charged as estimated');
    assert.equal(files('作品库', '主图').length, 1, 'sent once');
  });

  test('outpaint: the aligned canvas, one result byte-identical to the service\'s, then an inpaint repair', async () => {
    await host.navigate('app://localhost/ecommerce/expand');
    await page.waitText('请上传图片或从图库选择');
    await page.watchToasts();
    await page.pick('[data-testid="expand-file"]', 'o.png', photo(road.world.dir, 'o.png', 1000, 800, '40:160:80'));
    await page.waitText('原图尺寸：1000 × 800', 20000);
    await page.clickButton('下');
    await page.waitText('原图 1000×800 → 1250×1000');
    await screenshot('outpaint-1-plan.png');
    const label = await page.buttonText('智能拓图');
    const m = /智能拓图（(\d+) 珀币）/.exec(label);
    assert.ok(m, 'the button shows the estimate: ' + label);
    const filesBefore = allFiles();
    const before = await balance();
    await page.clickButton('智能拓图');
    await page.waitToast('智能拓图完成！画布 1264×1008', 90000);
    await waitFor(() => files('功能图', '智能拓图').length === 1, { timeout: 20000, what: 'the saved outpaint picture' });
    const [name] = files('功能图', '智能拓图');
    assert.match(name, /^outpaint_\d+\.png$/);
    const [task] = await tasksOfType('outpaint');
    assert.equal(task.params.width, 1264);
    assert.equal(task.params.height, 1008);
    const served = task.resultLocalPaths?.[0]
      ? Buffer.from(await (await fetch(new URL(task.resultLocalPaths[0], road.cloud.baseUrl))).arrayBuffer())
      : Buffer.from(task.resultBase64[0], 'base64');
    assert.ok(readFileSync(join(shopRoot, '功能图', '智能拓图', name)).equals(served), 'the saved file is the service\'s picture unchanged');
    assert.equal(before - (await balance()), Number(m[1]), 'charged as estimated');
    // once the poller has taken the finished task in (it would save a copy then), nothing else was written
    await settled('outpaint', 1);
    await sleep(1000);
    const added = allFiles().filter((f) => !filesBefore.includes(f));
    assert.deepEqual(added, [`功能图/智能拓图/${name}`]);
    await screenshot('outpaint-2-result.png');
    mark('outpaint: saved');

    await host.navigate('app://localhost/ecommerce/inpaint');
    await page.waitText('清除图片');
    await page.pick('[data-testid="inpaint-file"]', 'i.png', photo(road.world.dir, 'i.png', 640, 480, '230:170:30'));
    await waitFor(() => host.run('const i = document.querySelector(\'[data-testid="inpaint-image"]\'); return !!i && i.complete && i.naturalWidth > 0'), { timeout: 20000, what: 'the image in the editor' });
    await host.run('document.querySelector(\'[data-testid="inpaint-mask"]\').scrollIntoView({ block: "center" }); return true;');
    await sleep(500);
    const box = await host.run('const r = document.querySelector(\'[data-testid="inpaint-mask"]\').getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height };');
    const at = (fx, fy) => ({ type: 'pointerMove', duration: 50, x: Math.round(box.x + box.w * fx), y: Math.round(box.y + box.h * fy), origin: 'viewport' });
    await host.call('POST', `/session/${host.id}/actions`, {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [at(0.35, 0.35), { type: 'pointerDown', button: 0 }, at(0.5, 0.5), at(0.65, 0.65), { type: 'pointerUp', button: 0 }] }],
    });
    await host.call('DELETE', `/session/${host.id}/actions`);
    await page.typeInto('textarea[placeholder="输入局部重绘的提示词..."]', '蓝色 花朵');
    await screenshot('inpaint-1-mask.png');
    await page.clickButton('重绘');
    await waitFor(() => files('功能图', '局部修复').length === 1, { timeout: 90000, step: 500, what: 'the repaired picture' });
    await settled('inpaint', 1);
    await sleep(1000);
    const repaired = files('功能图', '局部修复');
    assert.equal(repaired.length, 1, 'one result: ' + repaired.join(', '));
    assert.deepEqual(pngSize(readFileSync(join(shopRoot, '功能图', '局部修复', repaired[0]))), [640, 480], 'blended back at the picture\'s own size');
    await screenshot('inpaint-2-done.png');
    mark('inpaint: saved');
  });
});
