// The route table's task types against the ones the running stand-in lists for a fresh store: every
// built-in row of the table is the service's row (id, kind, name), every type a page submits is
// priced by the service, and every type the service lists is known to a page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { apiRequest, bundlePage, startCloud } from './harness.mjs';

let cloud;
let table;
let listed;

before(async () => {
  const code = await bundlePage('feature_table_page.ts', 'FeatureTable');
  const sandbox = {};
  vm.runInNewContext(code + '\n;globalThis.FeatureTable = FeatureTable;', sandbox);
  table = sandbox.FeatureTable;
  cloud = await startCloud({ webRoot: '' });
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
  const captcha = await api('GET', '/auth/captcha');
  const user = { username: `table${process.pid}@example.com`, password: 'Secret-Pass-9' };
  const reg = await api('POST', '/auth/register', { body: { email: user.username, password: user.password, captcha_key: captcha.data.captcha_key } });
  assert.equal(reg.status, 200, JSON.stringify(reg.data));
  const login = await api('POST', '/auth/login', { body: user });
  assert.equal(login.status, 200, JSON.stringify(login.data));
  const res = await api('GET', '/task-types', { token: login.data.access_token });
  assert.equal(res.status, 200, JSON.stringify(res.data));
  listed = new Map(res.data.items.map((row) => [row.task_id, row]));
});
after(async () => {
  await cloud?.stop();
});

describe('feature table and the service task types', () => {
  it('lists every built-in row of the table with its id, kind and one of its names', () => {
    const builtins = table.FEATURE_TASKS.filter((t) => t.builtin);
    assert.ok(builtins.length >= 20, 'the table carries the built-in rows');
    const wrong = [];
    for (const task of builtins) {
      const [id, name, kind] = task.builtin;
      const row = listed.get(task.type);
      if (!row) wrong.push(`${task.type}: missing`);
      else if (row.id !== id || row.primary_model_type !== kind || ![name, task.label].includes(row.task_name))
        wrong.push(`${task.type}: service ${row.id}/${row.primary_model_type}/${row.task_name}, table ${id}/${kind}/${name}|${task.label}`);
    }
    assert.deepEqual(wrong, []);
  });

  it('prices every type a page submits, and lists none that no page knows', () => {
    const submitted = [...table.FEATURE_TASKS.filter((t) => t.endpoint).map((t) => t.type), ...table.POST_MODES.map((m) => m.taskType)];
    assert.deepEqual(submitted.filter((type) => !listed.has(type)), []);
    const known = new Set([...table.FEATURE_TASKS.map((t) => t.type), ...submitted]);
    assert.deepEqual([...listed.keys()].filter((type) => !known.has(type)), []);
  });
});
