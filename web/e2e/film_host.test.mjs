// The product-film road in the real desktop host under Xvfb against the stand-in: one product
// photo, a 30 s storyboard of three 10 s shots, keyframes, clips, narration, music and the film.
// Every member lands once in its video set, the film plays 30 s with one H.264 and one AAC stream
// and sound in every shot, and the balance falls by exactly the prices the buttons showed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, createWorld, sleep, waitFor } from './host_harness.mjs';
import { apiRequest, startCloud } from './harness.mjs';

const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'host-shots');

async function screenshot(name) {
  mkdirSync(SHOTS, { recursive: true });
  await sleep(400);
  spawnSync('import', ['-window', 'root', join(SHOTS, name)]);
}

function productPhoto(dir) {
  const file = join(dir, 'cup.png');
  const r = spawnSync('ffmpeg', [
    '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=white:s=640x640',
    '-vf', "geq=r='if(lt(abs(X-320),120)*lt(abs(Y-330),220),230,250)':g='if(lt(abs(X-320),120)*lt(abs(Y-330),220),120,250)':b='if(lt(abs(X-320),120)*lt(abs(Y-330),220),60,250)'",
    '-frames:v', '1', file,
  ]);
  if (r.status !== 0) throw new Error('ffmpeg could not make the photo: ' + r.stderr);
  return file;
}

function probe(file) {
  const r = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name,sample_rate,channels,duration', '-show_entries', 'format=duration', '-of', 'json', file], { encoding: 'utf8' });
  return JSON.parse(r.stdout);
}

function meanVolume(file, start, seconds) {
  const r = spawnSync('ffmpeg', ['-hide_banner', '-nostdin', '-ss', String(start), '-t', String(seconds), '-i', file, '-vn', '-af', 'volumedetect', '-f', 'null', '-'], { encoding: 'utf8' });
  const m = /mean_volume:\s*(-?[\d.]+|-inf) dB/.exec(r.stderr);
  return m ? Number(m[1]) : -Infinity;
}

function pngSize(file) {
  const b = readFileSync(file);
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

function helpers(host) {
  const text = () => host.run('return document.body.innerText');
  return {
    text,
    async waitText(fragment, timeout = 30000) {
      try {
        await waitFor(async () => (await text()).includes(fragment), { timeout, what: fragment });
      } catch (e) {
        await screenshot('film-failed.png');
        throw new Error(`${e.message}; the page reads: ${(await text()).slice(0, 3000)}`);
      }
    },
    buttonText(match) {
      return host.run(
        `const want = arguments[0];
         const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '').startsWith(want));
         return b ? b.innerText.replace(/\\s/g, '') + (b.disabled ? '|disabled' : '') : '';`,
        [match],
      );
    },
    clickButton(match) {
      return host.run(
        `const want = arguments[0];
         const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '').startsWith(want));
         if (!b) throw new Error('no button ' + want);
         if (b.disabled) throw new Error('button disabled ' + want);
         b.click(); return b.innerText;`,
        [match],
      );
    },
    async typeInto(selector, value) {
      const el = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: selector });
      const id = Object.values(el)[0];
      await host.call('POST', `/session/${host.id}/element/${id}/clear`, {});
      await host.call('POST', `/session/${host.id}/element/${id}/value`, { text: value });
    },
    storage(key) {
      return host.run('return localStorage.getItem(arguments[0])', [key]);
    },
  };
}

const priceOf = (text) => {
  const m = /（(\d+)珀币）/.exec(text);
  return m ? Number(m[1]) : NaN;
};

describe('product film road in the desktop host', () => {
  let cloud;
  let world;
  let host;
  const user = { username: `film-${process.pid}-${Date.now()}@example.com`, password: 'Secret-Pass-9' };
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
  const balance = async () => {
    const login = await api('POST', '/auth/login', { body: user });
    const p = login.data.points;
    return typeof p === 'number' ? p : p.balance;
  };

  before(async () => {
    cloud = await startCloud({ taskDelayMs: 200, webRoot: '' });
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

  test('photo to storyboard, keyframes, clips, narration, music and a 30 s film, each saved once and charged as shown', async () => {
    host = await world.startHost({ env: { PRAVEN_API_BASE: cloud.baseUrl } });
    const page = helpers(host);
    await waitFor(() => host.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__'), { what: 'page load' });

    await host.navigate('app://localhost/login');
    await page.waitText('登');
    await page.typeInto('input[placeholder="请输入手机号或邮箱"]', user.username);
    await page.typeInto('input[placeholder="请输入密码"]', user.password);
    await page.clickButton('登录');
    await waitFor(async () => !/\/login$/.test(await host.url()), { timeout: 20000, what: 'leaving the sign-in page' });

    const parent = join(world.env.HOME, 'shops');
    mkdirSync(parent, { recursive: true });
    const shopRoot = join(parent, '杯具旗舰店');
    await host.navigate('app://localhost/projects');
    await page.waitText('新建店铺');
    await page.clickButton('新建店铺');
    await waitFor(() => host.run('return !!document.querySelector(\'input[placeholder="例如：苹果 iPhone 15 主图"]\')'), { what: 'new-shop dialog' });
    await page.typeInto('input[placeholder="例如：苹果 iPhone 15 主图"]', '杯具旗舰店');
    await page.typeInto('input[placeholder="点击「选择」或手工输入店铺存放目录的完整路径"]', parent);
    await page.clickButton('创建');
    await page.waitText('店铺创建成功！');
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);

    await host.navigate('app://localhost/media/image-to-video');
    await page.waitText('商品主图');
    const photo = readFileSync(productPhoto(world.dir)).toString('base64');
    await host.run(
      `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
       const file = new File([bytes], 'cup.png', { type: 'image/png' });
       const input = document.querySelector('[data-testid="product-card"] input[type=file]');
       const dt = new DataTransfer(); dt.items.add(file); input.files = dt.files;
       input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
      [photo],
    );
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-testid="product-card"] img\').length === 1'), { what: 'the product photo on its card' });
    // The field is controlled: its "15" is removed key by key before "30" goes in.
    await page.typeInto('input[aria-label="分镜总时长(秒)"]', '\uE003\uE003\uE003\uE00330');
    await waitFor(() => host.run('return document.querySelector(\'input[aria-label="分镜总时长(秒)"]\').value === "30"'), { what: 'total length 30' });
    // The default clip model is the one labelled "参考图": 10 s at 720p.
    await waitFor(async () => (await page.text()).includes('Grok1.5 参考图生视频'), { what: 'the clip model' });
    await screenshot('film-1-ready.png');

    const before = await balance();
    const prices = [];
    const press = async (label) => {
      const t = await waitFor(async () => {
        const s = await page.buttonText(label);
        return s && !s.endsWith('|disabled') && Number.isFinite(priceOf(s)) && s;
      }, { timeout: 30000, what: `a priced, enabled ${label}` });
      prices.push([label, priceOf(t)]);
      await page.clickButton(label);
    };

    await press('生成分镜');
    // Wait on the table, not on the toast: three 10 s shots of the new set.
    await waitFor(() => host.run('return [...document.querySelectorAll("[data-status]")].map((e) => e.innerText).join("|")').then((t) => t.split('|').filter((x) => x.startsWith('10s')).length === 3), { timeout: 90000, step: 500, what: 'three 10 s shots' });
    await screenshot('film-2-storyboard.png');

    await press('绘制选中的关键帧');
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-status="storyboard_done"]\').length === 3'), { timeout: 120000, step: 500, what: 'three keyframes' });
    await screenshot('film-3-keyframes.png');

    const setFolder = join(shopRoot, '功能图', 'MASS-半成品');
    const inSet = (suffix) => (existsSync(setFolder) ? readdirSync(setFolder).filter((n) => n.endsWith(suffix)) : []);
    await press('生成选中视频');
    await waitFor(() => inSet('视频片段.mp4').length === 3, { timeout: 120000, step: 500, what: 'three saved clips' });
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-status="video_done"]\').length === 3'), { timeout: 30000, what: 'three shots with their clip' });
    await screenshot('film-4-clips.png');

    await press('生成语音');
    await waitFor(() => inSet('-方向口播.mp3').length === 1, { timeout: 90000, step: 500, what: 'the narration' });
    await press('生成音乐');
    await waitFor(() => inSet('-背景音乐.mp3').length === 1, { timeout: 90000, step: 500, what: 'the music' });
    await waitFor(() => host.run('return [...document.querySelectorAll(\'[data-testid="music-player"], [data-testid="narration-player"]\')].every((p) => !!p.dataset.src)'), { timeout: 30000, what: 'both players loaded' });
    await screenshot('film-5-audio.png');

    // The saved clip and both audio files load in the host's media player, with their lengths.
    const lengths = await waitFor(
      () =>
        host.run(`
          const media = [
            document.querySelector('[data-testid="narration-player"] audio'),
            document.querySelector('[data-testid="music-player"] audio'),
            document.querySelector('[data-testid="shot-video"]'),
          ];
          if (media.some((m) => !m)) return false;
          for (const m of media) if (m.readyState === 0 && m.networkState !== 2) m.load();
          const d = media.map((m) => m.duration);
          return d.every((x) => Number.isFinite(x) && x > 0) && d;`),
      { timeout: 30000, step: 500, what: 'narration, music and a clip with their lengths' },
    );
    assert.ok(Math.abs(lengths[2] - 10) < 0.3, 'clip length in the player ' + lengths[2]);
    await page.clickButton('合成完整视频');
    await page.waitText('完整成片（3镜头｜含口播 / 含背景乐）', 180000);
    await host.run(`document.querySelector('[data-testid="work-row"]').scrollIntoView({ block: 'center' }); return true;`);
    await screenshot('film-6-film.png');

    // The set: one manifest naming every member as saved, the film beside the gallery's videos.
    const manifests = inSet('.json').filter((n) => n.startsWith('_video_set_'));
    assert.equal(manifests.length, 1, manifests.join(', '));
    const manifest = JSON.parse(readFileSync(join(setFolder, manifests[0]), 'utf8'));
    assert.ok(inSet('-文件分镜表.json').length === 1 && inSet('-音频参数.json').length === 1, 'storyboard and audio files');
    for (const shot of manifest.shots) {
      assert.equal(shot.statuses.storyboardImage, 'success');
      assert.equal(shot.statuses.shotVideo, 'success');
      assert.ok(existsSync(join(setFolder, shot.files.storyboardImage)), shot.files.storyboardImage);
      assert.deepEqual(pngSize(join(setFolder, shot.files.storyboardImage)), { width: 1820, height: 1024 });
      assert.ok(existsSync(join(setFolder, shot.files.shotVideo)), shot.files.shotVideo);
    }
    assert.equal(inSet('关键帧.png').length, 3);
    assert.equal(inSet('视频片段.mp4').length, 3);
    assert.equal(manifest.audio.globalAudioStatus, 'success');
    assert.equal(manifest.audio.globalMusicStatus, 'success');
    assert.equal(manifest.finalVideoStatus, 'success');
    assert.equal(manifest.finalVideoFileName, `${manifest.title}-完整成片.mp4`);
    const film = join(shopRoot, '功能图', '商品视频', manifest.finalVideoFileName);
    assert.ok(existsSync(film), film);

    // No keyframe saved a second time anywhere else in the shop.
    const pngsElsewhere = readdirSync(join(shopRoot, '功能图'), { recursive: true }).filter((n) => String(n).endsWith('.png') && !String(n).startsWith('MASS-半成品'));
    assert.deepEqual(pngsElsewhere, []);
    const composeDir = join(shopRoot, '用户数据', 'video-compose');
    assert.deepEqual(existsSync(composeDir) ? readdirSync(composeDir).filter((n) => n.startsWith('compose_')) : [], []);

    // The film: H.264 + AAC 44.1 kHz stereo, 30 s, sound in every shot's window.
    const info = probe(film);
    const video = info.streams.filter((s) => s.codec_type === 'video');
    const audio = info.streams.filter((s) => s.codec_type === 'audio');
    assert.equal(video.length, 1);
    assert.equal(audio.length, 1);
    assert.equal(video[0].codec_name, 'h264');
    assert.equal(audio[0].codec_name, 'aac');
    assert.equal(Number(audio[0].sample_rate), 44100);
    assert.equal(audio[0].channels, 2);
    const length = Number(info.format.duration);
    assert.ok(Math.abs(length - 30) <= 0.2, 'film length ' + length);
    assert.ok(Math.abs(Number(video[0].duration) - Number(audio[0].duration)) <= 0.2, `streams ${video[0].duration} / ${audio[0].duration}`);
    for (const start of [0, 10, 20]) {
      const v = meanVolume(film, start, 10);
      assert.ok(v > -50, `mean volume ${v} dB from ${start} s`);
    }

    const after = await balance();
    const total = prices.reduce((sum, [, p]) => sum + p, 0);
    assert.equal(before - after, total, `balance ${before} -> ${after}, buttons ${JSON.stringify(prices)}`);

    // The half-finished panel below the studio, for the eye only: its listing is not waited on,
    // and a picture the driver cannot take fails nothing.
    try {
      await host.run(`document.querySelector('[data-testid="mass-gallery-panel"]').scrollIntoView({ block: 'start' }); return true;`);
      const panel = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: '[data-testid="mass-gallery-panel"]' });
      const png = await host.call('GET', `/session/${host.id}/element/${Object.values(panel)[0]}/screenshot`);
      writeFileSync(join(SHOTS, 'film-7-mass-panel.png'), Buffer.from(png, 'base64'));
    } catch (e) {
      console.warn('no picture of the half-finished panel:', e.message);
    }
  });
});
