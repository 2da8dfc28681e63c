// The try-on road in the real desktop host under Xvfb against the stand-in: two products on two
// model photos (analysis, then pictures saved with their try-on keys and charged as estimated),
// and the model library (four models saved with their age group, one copied to the materials
// library).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, createWorld, sleep, waitFor } from './host_harness.mjs';
import { apiRequest, startCloud } from './harness.mjs';
import { hostPage, pngTexts } from './host_page.mjs';

const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'host-shots');

async function screenshot(name) {
  mkdirSync(SHOTS, { recursive: true });
  await sleep(300);
  spawnSync('import', ['-window', 'root', join(SHOTS, name)]);
}

function photo(dir, name, colour) {
  const file = join(dir, name);
  const r = spawnSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=320x400`, '-frames:v', '1', file]);
  if (r.status !== 0) throw new Error('ffmpeg could not make ' + name + ': ' + r.stderr);
  return file;
}

const pngsIn = (folder) => (existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.png')).sort() : []);

describe('try-on road in the desktop host', () => {
  let cloud;
  let world;
  let host;
  let page;
  let shopRoot;
  const user = { username: `tryon-${process.pid}-${Date.now()}@example.com`, password: 'Secret-Pass-9' };
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
  const setBalance = (balance) =>
    fetch(cloud.baseUrl + '/__control/points', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: user.username, balance, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 }),
    });
  const balance = async () => {
    const login = await api('POST', '/auth/login', { body: user });
    const p = login.data.points;
    return typeof p === 'number' ? p : p.balance;
  };
  const figure = (text, re) => {
    const m = re.exec(text.replace(/\s/g, ''));
    assert.ok(m, `${re} in ${text}`);
    return Number(m[1]);
  };

  before(async () => {
    cloud = await startCloud({ taskDelayMs: 300, webRoot: '' });
    const captcha = await api('GET', '/auth/captcha');
    const reg = await api('POST', '/auth/register', { body: { password: user.password, captcha_key: captcha.data.captcha_key, email: user.username } });
    assert.ok(reg.ok, 'registered: ' + JSON.stringify(reg.data));
    assert.ok((await setBalance(5000)).ok);
    world = await createWorld();
    host = await world.startHost({ env: { PRAVEN_API_BASE: cloud.baseUrl } });
    page = hostPage(host);
    await waitFor(() => host.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__'), { what: 'page load' });
    await host.navigate('app://localhost/login');
    await page.waitText('登');
    await page.typeInto('input[placeholder="请输入手机号或邮箱"]', user.username);
    await page.typeInto('input[placeholder="请输入密码"]', user.password);
    await page.clickButton('登录');
    await waitFor(async () => !/\/login$/.test(await host.url()), { timeout: 20000, what: 'leaving the sign-in page' });
    const parent = join(world.env.HOME, 'shops');
    mkdirSync(parent, { recursive: true });
    shopRoot = join(parent, '女装旗舰店');
    await host.navigate('app://localhost/projects');
    await page.waitText('新建店铺');
    await page.clickButton('新建店铺');
    await waitFor(() => host.run('return !!document.querySelector(\'input[placeholder="例如：苹果 iPhone 15 主图"]\')'), { what: 'new-shop dialog' });
    await page.typeInto('input[placeholder="例如：苹果 iPhone 15 主图"]', '女装旗舰店');
    await page.typeInto('input[placeholder="点击「选择」或手工输入店铺存放目录的完整路径"]', parent);
    await page.clickButton('创建');
    await page.waitText('店铺创建成功！');
  });

  after(async () => {
    await host?.close();
    world?.dispose();
    await cloud?.stop();
  });

  test('two products on two model photos: analysed, drawn one after the other, saved with the try-on keys', async () => {
    await host.navigate('app://localhost/ecommerce/model-tryon');
    await page.waitText('展示方式');
    const b64 = (f) => readFileSync(f).toString('base64');
    for (const [grid, name, colour, count] of [
      ['tryon-products', 'dress-front.png', 'red', 1],
      ['tryon-products', 'dress-back.png', 'orange', 2],
      ['tryon-models', 'model-a.png', 'blue', 1],
      ['tryon-models', 'model-b.png', 'green', 2],
    ]) {
      await page.pick(`[data-testid="${grid}"] input[type="file"]`, name, b64(photo(world.dir, name, colour)));
      await waitFor(async () => (await host.run(`return document.querySelectorAll('[data-testid="${grid}"] [data-testid="image-grid-tile"]').length`)) === count, { timeout: 30000, what: `${count} tiles in ${grid}` });
    }
    await page.waitText('2/8');
    await page.waitText('2/20');
    const startBalance = await balance();
    const analysisCost = figure(await page.buttonText('图片分析'), /图片分析（(\d+)珀币）/);
    await page.clickButton('图片分析');
    await page.waitText('图片分析完成', 60000);
    const box = await waitFor(async () => {
      const v = await host.run(`return document.querySelector('[data-testid="tryon-prompt"]')?.value ?? ''`);
      return v.includes('【创意情景策略】情景1：') && v;
    }, { what: 'the analysis in the prompt box' });
    assert.match(box, /^【商品保真】/);
    await screenshot('tryon-1-analysed.png');

    const drawCost = figure(await page.buttonText('生成展示图'), /生成展示图（2张\/(\d+)珀币）/);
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
    await screenshot('tryon-2-results.png');
    await waitFor(async () => startBalance - (await balance()) === analysisCost + drawCost, { timeout: 15000, what: `balance down by ${analysisCost} + ${drawCost}` });
  });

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
});
