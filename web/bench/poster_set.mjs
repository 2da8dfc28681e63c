// Poster-set benchmark against the stand-in: the wall time of a whole 8-direction set over a
// 1-direction set, both submitted the way the poster page submits them (one drawing task per
// direction, all at once) and followed until every task has finished, at one task delay.
// A ratio near 1 means the directions really run side by side.
// Usage: node web/bench/poster_set.mjs [taskDelayMs=1500] [rounds=3]
import { apiRequest, startCloud } from '../e2e/harness.mjs';

const DELAY = Number(process.argv[2] || 1500);
const ROUNDS = Number(process.argv[3] || 3);
const DIRECTIONS = ['hero_scene', 'selling_detail', 'use_case', 'brand_kv', 'comparison', 'function', 'combo', 'hot_ctr'];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const cloud = await startCloud({ taskDelayMs: DELAY, webRoot: '' });
try {
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
  const email = `bench-${process.pid}-${Date.now()}@example.com`;
  const password = 'Secret-Pass-9';
  const captcha = await api('GET', '/auth/captcha');
  await api('POST', '/auth/register', { body: { password, captcha_key: captcha.data.captcha_key, email } });
  await fetch(cloud.baseUrl + '/__control/points', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: email, balance: 1000000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 }),
  });
  const token = (await api('POST', '/auth/login', { body: { username: email, password } })).data.access_token;

  const submit = (position) =>
    api('POST', '/tasks/drawing', {
      token,
      body: {
        taskType: 'main_poster',
        prompt: '【当前页面】' + position,
        width: 1024,
        height: 1024,
        aspect_ratio: '1:1',
        resolution: '1K',
        position_id: position,
        structure_preset: 'classic',
      },
    }).then((r) => {
      if (!r.ok) throw new Error('submit refused: ' + JSON.stringify(r.data));
      return r.data.task_id;
    });
  const finished = async (id) => {
    for (;;) {
      const r = await api('POST', `/tasks/${id}/poll`, { token });
      const s = r.data?.status;
      if (s === 'completed' || s === 'success' || s === 'failed') return s;
      await sleep(100);
    }
  };
  const set = async (n) => {
    const t0 = performance.now();
    const ids = await Promise.all(DIRECTIONS.slice(0, n).map(submit));
    const states = await Promise.all(ids.map(finished));
    if (states.some((s) => s === 'failed')) throw new Error('a task failed');
    return performance.now() - t0;
  };

  await set(1); // warm-up
  const one = [];
  const eight = [];
  for (let i = 0; i < ROUNDS; i++) {
    one.push(await set(1));
    eight.push(await set(8));
  }
  const a = median(one);
  const b = median(eight);
  console.log(`task delay ${DELAY} ms, ${ROUNDS} rounds (medians)`);
  console.log(`1-direction set: ${a.toFixed(0)} ms`);
  console.log(`8-direction set: ${b.toFixed(0)} ms`);
  console.log(`ratio 8 / 1: ${(b / a).toFixed(2)} (near 1 when the directions run in parallel; 8 when they run one by one)`);
} finally {
  await cloud.stop();
}
