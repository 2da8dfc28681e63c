// The task engine's main road against the stand-in (browser mode): submit a drawing task, see
// the charge toast, the result arrives through the channel and lands once in the shop folder
// as a PNG carrying its prompt and model; a killed channel is covered by the poller; a failed
// task shows the refund toast; a submit whose answer is lost is reconciled.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { bundlePage, startStack, waitUntil } from './harness.mjs';

let stack;
let page;
let user;
let model;

const engine = (fn, ...args) => page.evaluate(([f, a]) => window.taskEngine[f](...a), [fn, args]);
const GALLERY = '功能图/全能绘图';

before(async () => {
  const code = await bundlePage('tasks_engine_page.ts', 'TaskEngineE2E');
  stack = await startStack();
  user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 5000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  const login = await stack.login(user);
  const models = await stack.api('GET', '/admin/models?is_active=true', { token: login.access_token });
  const list = models.data.models ?? models.data.items ?? models.data.data ?? models.data;
  model = list.find((m) => m.model_type === 'drawing' && m.is_default) ?? list.find((m) => m.model_type === 'drawing');
  assert.ok(model, 'the stand-in offers a drawing model');

  page = await stack.newPage();
  // A blank document of the stand-in's origin: storage and the private file system are the app's.
  await page.goto(stack.baseUrl + '/__control/health');
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>');
  await page.evaluate(
    ({ token, userInfo }) => {
      localStorage.clear();
      localStorage.setItem('qz_token', token);
      localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
    },
    { token: login.access_token, userInfo: login.user },
  );
  await page.addScriptTag({ content: code });
  await engine('setup', login.points, list);
});

after(async () => {
  if (page) await engine('stop').catch(() => {});
  if (stack) await stack.stop();
});

describe('task engine against the stand-in', () => {
  it('charges, delivers through the channel and saves the result once with its prompt and model', async () => {
    const prompt = '一只坐在窗台上的橘猫，午后阳光，胶片质感';
    const singlePolls = [];
    const onRequest = (req) => {
      if (/\/api\/v1\/tasks\/\d+\/poll$/.test(req.url())) singlePolls.push(req.url());
    };
    page.on('request', onRequest);
    const res = await engine('submitWaitAndSave', { taskType: 'drawing', prompt, model: model.id, width: 640, height: 480 }, model.model_name);
    assert.equal(res.ok, true, res.error);
    assert.equal(res.paths.length, 1);
    page.off('request', onRequest);
    assert.deepEqual(singlePolls, [], 'the answer came through the channel, not by polling');

    const tasks = await engine('tasks');
    const record = tasks.find((t) => t.id === res.taskId);
    assert.ok(record.pointsConsumed > 0, 'the submit was charged');
    // The poller's next cycle sees the lower balance and announces the charge.
    const charge = `消耗 ${record.pointsConsumed} 珀币`;
    await page.waitForFunction((text) => document.querySelector('.ant-message')?.textContent?.includes(text), charge, { timeout: 15000 });
    assert.ok((await engine('toastsSeen')).includes(charge));

    await waitUntil('the poller to see the success', async () => (await engine('tasks')).find((t) => t.id === res.taskId)?.status === 'success');
    // Give an automatic save every chance to happen, then count.
    await new Promise((r) => setTimeout(r, 6000));
    const files = await engine('files', GALLERY);
    const mine = files.filter((f) => f.meta.prompt === prompt);
    assert.equal(mine.length, 1, 'saved exactly once: ' + JSON.stringify(files.map((f) => f.name)));
    assert.equal(mine[0].meta.model, model.model_name);
    assert.equal(mine[0].decoded, true, 'the saved PNG decodes');
    assert.deepEqual([mine[0].width, mine[0].height], [640, 480]);
  });

  it('finishes a task through the poller when its channel is killed', async () => {
    const prompt = '白底图，一双运动鞋，侧面 45 度 [[fault:delay:6000]]';
    const sub = await engine('submit', { taskType: 'drawing', prompt, model: model.id, width: 512, height: 512 });
    assert.equal(sub.ok, true, sub.error);
    const id = sub.result.taskId;
    const waiting = page.evaluate((taskId) => window.taskEngine.waitFor(taskId), id);
    await new Promise((r) => setTimeout(r, 1000));
    await stack.fault('close-channel', { task_id: id });
    await waitUntil('success through polling', async () => (await engine('tasks')).find((t) => t.id === id)?.status === 'success', 40000);
    const result = await waiting;
    assert.equal(result.success, true);
    const saved = await waitUntil('the automatic save', async () => {
      const t = (await engine('tasks')).find((x) => x.id === id);
      return t?.resultData?.saved ? t : null;
    });
    assert.equal(saved.resultData.savedPaths.length, 1);
    const files = (await engine('files', GALLERY)).filter((f) => f.meta.prompt === prompt);
    assert.equal(files.length, 1);
    assert.equal(files[0].meta.model, model.model_name);
    assert.equal(files[0].meta.taskType, 'drawing');
    assert.equal(files[0].decoded, true);
  });

  it('shows the refund toast for a failed task', async () => {
    const sub = await engine('submit', { taskType: 'drawing', prompt: '会失败的任务 [[fault:fail]]', model: model.id });
    assert.equal(sub.ok, true, sub.error);
    const points = sub.result.pointsConsumed;
    assert.ok(points > 0);
    await waitUntil('refund toast', async () =>
      (await engine('toastsSeen')).some((t) => t.startsWith(`任务失败，已自动退还 ${points} 珀币（`)),
    );
    const t = (await engine('tasks')).find((x) => x.id === sub.result.taskId);
    assert.equal(t.status, 'failed');
  });

  it('reconciles a submit whose answer was lost to the real task id', async () => {
    // Chromium repeats a request once when a reused connection closes without an answer, so
    // both attempts lose their answer here.
    await stack.fault('drop-after-create', { count: 2 });
    const prompt = '回执丢失的任务：一只蓝色陶瓷花瓶，极简背景，柔光';
    const sub = await engine('submit', { taskType: 'drawing', prompt, model: model.id });
    assert.equal(sub.ok, false);
    assert.match(sub.tempId, /^pending-/);
    const placeholder = (await engine('tasks')).find((t) => t.id === sub.tempId);
    assert.equal(placeholder.status, 'unconfirmed');

    const login = await stack.login(user);
    const list = await stack.api('GET', '/tasks/list?page=1&page_size=30', { token: login.access_token });
    const serverIds = list.data.tasks.filter((t) => t.prompt === prompt).map((t) => t.id);
    assert.ok(serverIds.length >= 1, 'the task exists on the service');

    const reconciled = await waitUntil('reconciliation', async () => (await engine('tasks')).find((t) => t.reconciledFrom === sub.tempId), 20000);
    assert.equal(typeof reconciled.id, 'number');
    assert.ok(serverIds.includes(reconciled.id), `reconciled to ${reconciled.id}, one of ${serverIds}`);
    await waitUntil('the result saved', async () => (await engine('tasks')).find((t) => t.id === reconciled.id)?.resultData?.saved);
  });
});
