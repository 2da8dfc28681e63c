// The storyboard road of the video studio against the stand-in (browser mode, a bundled page):
// product-mode analysis of every direction at 30 s (three keyframes of 10 s, no warnings, a video
// set in 功能图/MASS-半成品), the remake of a 12.7 s reference video measured in the page, review
// and rewrite (one shot changed, its keyframe dropped), and the points each button takes equal to
// the estimate it showed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundlePage, startStack } from './harness.mjs';

let stack;
let page;
let token;
let tmp;
let productImage;
let referenceVideo;

const studio = (fn, ...args) => page.evaluate(([f, a]) => window.storyboard[f](...a), [fn, args]);
const SET_FOLDER = '功能图/MASS-半成品';
const DIRECTIONS = ['product_demo', 'unboxing', 'ugc_seed', 'drama_sell', 'product_talk', 'tvc_ad', 'pain_solution', 'reaction_show'];

function ffmpeg(args) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
}

async function balance() {
  const me = await stack.api('GET', '/auth/me', { token });
  const p = me.data.points;
  return typeof p === 'number' ? p : p.balance + (p.resourcePack ?? 0) + Math.max(0, (p.monthlyQuota ?? 0) - (p.monthlyConsumed ?? 0));
}

/** Runs a button and checks the points it took against the estimate it showed. */
async function charged(fn, ...args) {
  const before = await balance();
  const out = await studio(fn, ...args);
  const taken = before - (await balance());
  assert.ok(out.estimate > 0, `${fn}: the button shows a price`);
  assert.equal(taken, out.estimate, `${fn}: points taken equal the estimate (${out.toasts.join(' | ')})`);
  return out;
}

before(async () => {
  tmp = mkdtempSync(join(tmpdir(), 'praven-storyboard-'));
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0xd8c7a8:s=512x512', '-frames:v', '1', join(tmp, 'product.png')]);
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=10', '-t', '12.7', '-pix_fmt', 'yuv420p', '-c:v', 'libx264', join(tmp, 'reference.mp4')]);
  productImage = 'data:image/png;base64,' + readFileSync(join(tmp, 'product.png')).toString('base64');
  referenceVideo = 'data:video/mp4;base64,' + readFileSync(join(tmp, 'reference.mp4')).toString('base64');

  const code = await bundlePage('storyboard_page.ts', 'StoryboardE2E');
  stack = await startStack({ taskDelayMs: 100 });
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 20000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  const login = await stack.login(user);
  token = login.access_token;
  page = await stack.newPage();
  await page.goto(stack.baseUrl + '/__control/health');
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>');
  await page.evaluate(
    ({ t, userInfo }) => {
      localStorage.clear();
      localStorage.setItem('qz_token', t);
      localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
    },
    { t: token, userInfo: login.user },
  );
  await page.addScriptTag({ content: code });
  await studio('setup', login.points);
});

after(async () => {
  if (stack) await stack.stop();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

describe('storyboard road against the stand-in', () => {
  it('writes three 10 s keyframes for a 30 s film in every direction, without warnings, each as a video set', async () => {
    for (const direction of DIRECTIONS) {
      const out = await charged('analyze', direction, '30', [productImage]);
      assert.deepEqual(out.toasts.filter((t) => t.startsWith('error:')), [], direction);
      assert.ok(out.toasts.includes('success:已生成 1 个方向，3 个分镜'), `${direction}: ${out.toasts.join(' | ')}`);
      assert.deepEqual(out.shots.map((s) => s.duration), ['10', '10', '10'], direction);
      assert.deepEqual(out.warnings, [], `${direction}: ${out.warnings.join(' | ')}`);
      assert.deepEqual(await studio('recheck', direction), { contract: [], frames: [] }, direction);
      assert.ok(out.shots.every((s) => s.id.startsWith(`${direction}-vset-`) && s.groupId), direction);
    }
    const files = await studio('files', SET_FOLDER);
    const manifests = files.filter((f) => f.name.startsWith('_video_set_'));
    assert.equal(manifests.length, DIRECTIONS.length);
    const demo = manifests.find((f) => f.name.startsWith('_video_set_套视频名-测试店铺-产品演示-001-'));
    assert.ok(demo, files.map((f) => f.name).join(', '));
    const manifest = JSON.parse(demo.text);
    assert.equal(manifest.shots.length, 3);
    assert.ok(files.some((f) => f.name === '套视频名-测试店铺-开箱种草-001-文件分镜表.json'));
  });

  it('reads an unboxing answer cut off mid-list and reports a storyboard the model broke', async () => {
    const cut = await studio('analyze', 'unboxing', '30', [productImage], '[[studio:truncated]]');
    assert.deepEqual(cut.shots.map((s) => s.duration), ['10', '10'], cut.toasts.join(' | '));
    assert.ok(cut.warnings.some((w) => w.startsWith('[DURATION_WARNING] 方向「开箱种草」')), cut.warnings.join(' | '));
    const broken = await studio('analyze', 'unboxing', '30', [productImage], '[[studio:no-directions]]');
    assert.ok(broken.toasts.includes('error:商品分析完成但分镜编排解析失败：分析结果中没有 directions。建议重新点击分析重试。'), broken.toasts.join(' | '));
    assert.equal(broken.shots.length, 2, 'the earlier storyboard stays');
  });

  it('remakes a 12.7 s reference video measured in the page as 12 s of shots beside the others', async () => {
    const before = (await studio('analyze', 'product_demo', '30', [productImage])).shots.length;
    const out = await charged('clone', referenceVideo, [productImage]);
    assert.ok(Math.abs(out.measured - 12.7) < 0.15, `measured ${out.measured}`);
    assert.ok(out.toasts.some((t) => t.startsWith('success:已解析 1 个复刻方向，')), out.toasts.join(' | '));
    const added = out.shots.slice(before);
    assert.ok(added.length >= 1);
    assert.equal(added.reduce((n, s) => n + Number(s.duration), 0), 12);
    assert.ok(added.every((s) => s.id.startsWith('clone_direction_1-vset-')));
  });

  it('reviews, then rewrites only the reviewed direction, dropping the keyframe of the one changed shot', async () => {
    const fresh = await studio('analyze', 'product_demo', '30', [productImage]);
    assert.equal(fresh.shots.length, 3, fresh.toasts.join(' | '));
    await studio('keepDirection', 'product_demo');
    await studio('giveKeyframes');
    const before = (await studio('state')).shots;
    const reviewed = await charged('review');
    assert.ok(reviewed.toasts.includes('success:分镜评审完成'), reviewed.toasts.join(' | '));
    assert.equal(reviewed.review.directions_review.length, 1);
    assert.equal(reviewed.review.directions_review[0].direction_id, 'product_demo');

    const title = await studio('showReview');
    assert.equal(title, `分镜评审结果（总分 ${reviewed.review.overall_score}/100）`);
    const dialog = await page.locator('.ant-modal-content').innerText();
    assert.match(dialog, /产品演示 · 得分 \d+\/100/);
    assert.match(dialog, /问题：[\s\S]*优化建议：/);
    if (process.env.PRAVEN_SHOTS) await page.screenshot({ path: join(process.env.PRAVEN_SHOTS, 'storyboard-review.png') });
    await page.locator('.ant-modal-footer button').click();
    await page.locator('.ant-modal-content').waitFor({ state: 'detached' });

    const out = await charged('optimise');
    assert.ok(out.toasts.includes('success:分镜优化完成，已仅应用到参与评审的方向；其它方向及其关键帧、视频、音频资产已保留'), out.toasts.join(' | '));
    const changed = out.shots.filter((s, i) => s.motionPrompt !== before[i].motionPrompt);
    assert.equal(changed.length, 1);
    assert.equal(changed[0].status, 'draft');
    assert.equal(changed[0].previewLocalPath, null);
    const kept = out.shots.filter((s) => s !== changed[0] && s.motionPrompt === before.find((b) => b.id === s.id).motionPrompt);
    assert.equal(kept.length, 2);
    assert.ok(kept.every((s) => s.previewLocalPath && s.status === 'storyboard_done'));
    assert.deepEqual(out.shots.map((s) => s.duration), ['10', '10', '10']);
    assert.deepEqual(out.warnings, []);
  });
});
