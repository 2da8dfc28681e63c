// The product-film road in the real desktop host under Xvfb against the stand-in: one product
// photo, a 30 s storyboard of three 10 s shots, keyframes, clips, narration, music and the film.
// Every member lands once in its video set, the film plays 30 s with one H.264 and one AAC stream
// and sound in every shot, and the balance falls by exactly the prices the buttons showed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './host_harness.mjs';
import { hostPage, pngSize } from './host_page.mjs';
import { SHOTS, base64Of, desktopScreenshots, ffmpegPng, priceIn, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** A cup-like orange block on white, as the product photo. */
const productPhoto = (dir) =>
  ffmpegPng(dir, 'cup.png', {
    size: '640x640',
    vf: "geq=r='if(lt(abs(X-320),120)*lt(abs(Y-330),220),230,250)':g='if(lt(abs(X-320),120)*lt(abs(Y-330),220),120,250)':b='if(lt(abs(X-320),120)*lt(abs(Y-330),220),60,250)'",
  });

function probe(file) {
  const r = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name,sample_rate,channels,duration', '-show_entries', 'format=duration', '-of', 'json', file], { encoding: 'utf8' });
  return JSON.parse(r.stdout);
}

function meanVolume(file, start, seconds) {
  const r = spawnSync('ffmpeg', ['-hide_banner', '-nostdin', '-ss', String(start), '-t', String(seconds), '-i', file, '-vn', '-af', 'volumedetect', '-f', 'null', '-'], { encoding: 'utf8' });
  const m = /mean_volume:\s*(-?[\d.]+|-inf) dB/.exec(r.stderr);
  return m ? Number(m[1]) : -Infinity;
}

describe('product film road in the desktop host', () => {
  const road = useHostRoad({ seller: 'film', points: 5000, taskDelayMs: 200 });
  let host;
  const balance = () => road.balance();

  test('photo to storyboard, keyframes, clips, narration, music and a 30 s film, each saved once and charged as shown', async () => {
    host = await road.startHost();
    const page = hostPage(host, { onWaitFailure: () => screenshot('film-failed.png') });
    await page.signIn(road.user);
    const shopRoot = await page.createShop(road.shopsDir, '杯具旗舰店');
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);

    await host.navigate('app://localhost/media/image-to-video');
    await page.waitText('商品主图');
    await page.pick('[data-testid="product-card"] input[type=file]', 'cup.png', base64Of(productPhoto(road.world.dir)));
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
        const b = await page.buttonState(label);
        return b && !b.disabled && Number.isFinite(priceIn(b.text)) && b.text;
      }, { timeout: 30000, what: `a priced, enabled ${label}` });
      prices.push([label, priceIn(t)]);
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
    // While ffmpeg composes, the pinned action area shows how far it is: the percentage is read
    // off the page until the film's row is there, and it rises.
    await page.clickButton('合成完整视频');
    const seen = [];
    let composingShot = false;
    const deadline = Date.now() + 180000;
    for (;;) {
      const now = await host.run(`
        const step = document.querySelector('[data-testid="action-area"] [data-testid="run-step"]');
        const done = document.body.innerText.includes('完整成片（3镜头｜含口播 / 含背景乐）');
        const m = step && /正在合成完整视频[^%]*?([0-9]+)%/.exec(step.textContent);
        const inView = !step || step.getBoundingClientRect().bottom <= innerHeight;
        return { done, inView, percent: m ? Number(m[1]) : null };`);
      assert.ok(now.inView, 'the percentage in view at ' + now.percent);
      if (now.percent !== null && now.percent !== seen.at(-1)) seen.push(now.percent);
      if (!composingShot && now.percent > 0 && now.percent < 100) {
        composingShot = true;
        await screenshot('film-5b-composing.png');
      }
      if (now.done) break;
      assert.ok(Date.now() < deadline, 'the film within 180 s; percentages seen ' + seen.join(','));
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(seen.length >= 3, 'the percentage moved: ' + seen.join(','));
    assert.ok(seen.some((p) => p > 0 && p < 100), 'a figure between 0 and 100: ' + seen.join(','));
    for (let i = 1; i < seen.length; i++) assert.ok(seen[i] > seen[i - 1], 'rising: ' + seen.join(','));
    console.log('# composition percentages seen: ' + seen.join(', '));
    await waitFor(() => host.run('return !document.querySelector(\'[data-testid="action-area"] [data-testid="run-step"]\')'), { what: 'no percentage once the film is saved' });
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
      assert.deepEqual(pngSize(readFileSync(join(setFolder, shot.files.storyboardImage))), { width: 1820, height: 1024 });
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

  test('after a host restart, the set reopened from the half-finished panel composes the film again with no new charge', async () => {
    host = await road.restartHost(host);
    const page = hostPage(host, { onWaitFailure: () => screenshot('film-reopen-failed.png') });
    const shopRoot = JSON.parse(await page.storage('qz_current_project')).rootPath;
    const setFolder = join(shopRoot, '功能图', 'MASS-半成品');
    const filmFolder = join(shopRoot, '功能图', '商品视频');
    const films = () => readdirSync(filmFolder).filter((n) => n.endsWith('.mp4'));
    const filmsBefore = films();
    const tasksBefore = JSON.parse((await page.storage('qz_running_tasks')) || '[]').length;
    const before = await balance();

    await host.navigate('app://localhost/media/image-to-video');
    await page.waitText('商品主图');
    await host.run(`document.querySelector('[data-testid="mass-gallery-panel"]').scrollIntoView({ block: 'start' }); return true;`);
    await waitFor(() => host.run('return !!document.querySelector(\'[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]\')'), { timeout: 30000, what: 'the set in the half-finished panel' });
    await page.menu('[data-testid="mass-gallery-panel"] [data-testid="gallery-tile"]', '加载视频套装到编辑区');
    // Every saved member is back: the clips, the narration and the music.
    await waitFor(() => host.run('return document.querySelectorAll(\'[data-status="video_done"]\').length === 3'), { timeout: 30000, what: 'three shots with their clip' });
    await waitFor(() => host.run('return [...document.querySelectorAll(\'[data-testid="music-player"], [data-testid="narration-player"]\')].filter((p) => !!p.dataset.src).length === 2'), { timeout: 30000, what: 'narration and music back' });
    await screenshot('film-8-reopened.png');

    await page.clickButton('合成完整视频');
    await page.waitText('完整成片（3镜头｜含口播 / 含背景乐）', 180000);
    const manifest = JSON.parse(readFileSync(join(setFolder, readdirSync(setFolder).find((n) => n.startsWith('_video_set_'))), 'utf8'));
    assert.equal(manifest.finalVideoStatus, 'success');
    const film = join(filmFolder, manifest.finalVideoFileName);
    assert.ok(existsSync(film), film);
    assert.ok(Math.abs(Number(probe(film).format.duration) - 30) <= 0.2, 'a whole 30 s film');
    assert.ok(films().length >= filmsBefore.length, 'the film is in the videos');
    assert.equal(JSON.parse((await page.storage('qz_running_tasks')) || '[]').length, tasksBefore, 'nothing submitted');
    assert.equal(await balance(), before, 'nothing charged');
  });
});
