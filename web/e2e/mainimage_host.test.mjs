// The main-image road in the real desktop host under Xvfb against the stand-in: sign in, create
// a shop, upload a product photo, analyse it, generate two strategies at two ratios; every image
// lands once in 功能图/超能主图 as a PNG carrying its prompt and model, shows once in the shop
// gallery panel under the page, and the balance falls by exactly the estimate the button showed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, createWorld, sleep, waitFor } from './host_harness.mjs';
import { apiRequest, startCloud } from './harness.mjs';
import { hostPage } from './host_page.mjs';

const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'host-shots');

async function screenshot(name) {
  mkdirSync(SHOTS, { recursive: true });
  await sleep(400);
  spawnSync('import', ['-window', 'root', join(SHOTS, name)]);
}

/** A small real PNG (a blue disc on white) made with ffmpeg, as a product photo. */
function productPhoto(dir) {
  const file = join(dir, 'product.png');
  const r = spawnSync('ffmpeg', [
    '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=white:s=640x640',
    '-vf', "geq=r='if(lt(hypot(X-320,Y-320),200),60,255)':g='if(lt(hypot(X-320,Y-320),200),110,255)':b='if(lt(hypot(X-320,Y-320),200),200,255)'",
    '-frames:v', '1', file,
  ]);
  if (r.status !== 0) throw new Error('ffmpeg could not make the photo: ' + r.stderr);
  return file;
}

/** Keyword -> text of the iTXt and tEXt chunks of a PNG. */
function pngTexts(bytes) {
  const out = {};
  let at = 8;
  while (at + 8 <= bytes.length) {
    const len = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === 'tEXt') {
      const z = data.indexOf(0);
      out[data.toString('latin1', 0, z)] = data.toString('latin1', z + 1);
    } else if (type === 'iTXt') {
      const z = data.indexOf(0);
      const key = data.toString('latin1', 0, z);
      let p = z + 3; // compression flag and method
      p = data.indexOf(0, p) + 1; // language tag
      p = data.indexOf(0, p) + 1; // translated keyword
      out[key] = data.toString('utf8', p);
    }
    if (type === 'IEND') break;
    at += 12 + len;
  }
  return out;
}

function helpers(host) {
  return {
    ...hostPage(host),
    click(selector) {
      return host.run(`const el = document.querySelector(arguments[0]); if (!el) throw new Error('no ' + arguments[0]); el.click(); return true;`, [selector]);
    },
    storage(key) {
      return host.run('return localStorage.getItem(arguments[0])', [key]);
    },
  };
}

describe('main image road in the desktop host', () => {
  let cloud;
  let world;
  let host;
  const user = { username: `mi-${process.pid}-${Date.now()}@example.com`, password: 'Secret-Pass-9' };
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
  const balance = async () => {
    const login = await api('POST', '/auth/login', { body: user });
    const p = login.data.points;
    return typeof p === 'number' ? p : p.balance;
  };

  before(async () => {
    cloud = await startCloud({ taskDelayMs: 300, webRoot: '' });
    const captcha = await api('GET', '/auth/captcha');
    const reg = await api('POST', '/auth/register', { body: { password: user.password, captcha_key: captcha.data.captcha_key, email: user.username } });
    assert.ok(reg.ok, 'registered: ' + JSON.stringify(reg.data));
    const setPoints = await fetch(cloud.baseUrl + '/__control/points', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: user.username, balance: 5000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 }),
    });
    assert.ok(setPoints.ok);
    world = await createWorld();
  });

  after(async () => {
    await host?.close();
    world?.dispose();
    await cloud?.stop();
  });

  test('photo in, analysis, two strategies at two ratios out, saved once each with metadata, charged as estimated', async () => {
    host = await world.startHost({ env: { PRAVEN_API_BASE: cloud.baseUrl } });
    const page = helpers(host);
    // sign in
    await page.signIn(user);
    await screenshot('mainimage-1-signed-in.png');

    // create a shop
    const shopRoot = await page.createShop(join(world.env.HOME, 'shops'), '耳机旗舰店');
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);
    await screenshot('mainimage-2-shop.png');

    // the page, with a product photo
    await host.navigate('app://localhost/ecommerce/main-image');
    await page.waitText('商品上下文');
    const photo = readFileSync(productPhoto(world.dir)).toString('base64');
    await host.run(
      `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const file = new File([bytes], 'product.png', { type: 'image/png' });
       const input = document.querySelector('[data-testid="product-file-input"]');
       const dt = new DataTransfer(); dt.items.add(file); input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
      [photo],
    );
    await page.waitText('商品图已载入');
    await screenshot('mainimage-3-photo.png');

    // analysis
    await page.clickButton('一键分析');
    await page.waitText('商品分析完成', 60000);
    await page.waitText('品类: ');
    await screenshot('mainimage-4-analysed.png');

    // two strategies (premium, ctr) and two ratios (1:1, 3:4)
    await page.click('[data-testid="strategy-selling_point"]');
    await page.click('[data-testid="strategy-emotion"]');
    await page.waitText('策略方向（已选 2/18');
    await host.run(
      `const sw = [...document.querySelectorAll('[data-testid="output-column"] button[role="switch"]')].find((b) => b.innerText.includes('尺寸'));
       sw.click(); return true;`,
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
      await screenshot('mainimage-5-not-ready.png');
      throw e;
    }
    const buttonText = await host.run('return document.querySelector(\'[data-testid="generate-button"]\').innerText');
    const m = /生成\s*2×2=4\s*张（(\d+)\s*珀币）/.exec(buttonText);
    assert.ok(m, 'the button shows the estimate: ' + buttonText);
    const estimate = Number(m[1]);
    assert.ok(estimate > 0);
    await screenshot('mainimage-5-ready.png');

    const before = await balance();
    await page.clickButton('生成');
    await page.waitText('已并行提交 4 个任务');

    const folder = join(shopRoot, '功能图', '超能主图');
    const pngs = () => (existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.png')) : []);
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
    const downloads = join(world.env.HOME, 'Downloads');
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
});
