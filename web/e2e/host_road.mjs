// The set-up the desktop-host road files share: the stand-in (the host serves its own web build),
// a seller with a points balance, a private world to start the host in, desktop screenshots,
// photos made with ffmpeg, the native folder chooser, and reading prices off buttons and files
// out of shop folders.
//
//   const road = useHostRoad({ seller: 'poster', points: 20000, taskDelayMs: 400 });  // in describe()
//   test('...', async () => {
//     const host = await road.startHost();
//     const page = hostPage(host);
//     await page.signIn(road.user);
//     const shopRoot = await page.createShop(road.shopsDir, '我的店');
//   });
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, createWorld, sleep, waitFor } from './host_harness.mjs';
import { ADMIN_PASSWORD, apiRequest, startCloud } from './harness.mjs';
import { pngTexts } from './host_page.mjs';

export const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'host-shots');

/**
 * A screenshot function for the whole Xvfb screen into the shots folder. `settleMs` lets the last
 * paint land first; with `timesEnv` set in the environment each shot also logs its second.
 */
export function desktopScreenshots({ settleMs = 400, timesEnv } = {}) {
  const t0 = Date.now();
  return async function screenshot(name) {
    if (timesEnv && process.env[timesEnv]) process.stderr.write(`${((Date.now() - t0) / 1000).toFixed(1)}s ${name}\n`);
    mkdirSync(SHOTS, { recursive: true });
    await sleep(settleMs);
    spawnSync('import', ['-window', 'root', join(SHOTS, name)]);
  };
}

/**
 * Writes a real PNG made with ffmpeg into `dir`: a `size` ground of `colour`, drawn over by the
 * filter `vf` where given. Answers the file's path.
 */
export function ffmpegPng(dir, name, { colour = 'white', size, vf } = {}) {
  const file = join(dir, name);
  const args = ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=${size}`];
  if (vf) args.push('-vf', vf);
  const r = spawnSync('ffmpeg', [...args, '-frames:v', '1', file]);
  if (r.status !== 0) throw new Error('ffmpeg could not make ' + name + ': ' + r.stderr);
  return file;
}

/**
 * Answers the native folder chooser the way a person would: home folder, typed location, Enter.
 * `env` is the world's (its display and bus); `beforeEnter` runs with the location typed in (a
 * screenshot, say).
 */
export async function answerFolderChooser(env, folder, beforeEnter) {
  const xdo = (...args) => spawnSync('xdotool', args, { env, encoding: 'utf8' });
  const wid = await waitFor(
    () => {
      const out = xdo('search', '--name', '选择').stdout.trim().split('\n').filter(Boolean);
      return out.length ? out[out.length - 1] : null;
    },
    { timeout: 20000, what: 'the folder chooser window' },
  );
  xdo('windowfocus', '--sync', wid);
  await sleep(300);
  // The chooser opens on "Recent", where a typed location is not followed; go home first.
  xdo('key', 'alt+Home');
  await sleep(500);
  xdo('key', 'ctrl+l');
  await sleep(300);
  xdo('type', '--delay', '15', folder);
  await sleep(400);
  await beforeEnter?.();
  xdo('key', 'Return');
}

export const base64Of = (file) => readFileSync(file).toString('base64');

/** The RGB colour of a saved picture at (x, y). */
export function pixelOf(file, x, y) {
  const r = spawnSync('ffmpeg', ['-loglevel', 'error', '-i', file, '-vf', `crop=1:1:${x}:${y}`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
  if (r.status !== 0 || r.stdout.length < 3) throw new Error('ffmpeg could not read a pixel of ' + file + ': ' + r.stderr);
  return [...r.stdout.subarray(0, 3)];
}

/** The PNG files of a folder, sorted; none while the folder does not exist yet. */
export const pngsIn = (folder) => (existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.png')).sort() : []);

/**
 * Makes `folder` unwritable: a file stands where it was (tests run as root, and root writes into a
 * read-only folder). Answers the undo, which puts the folder and what it held back.
 */
export function blockFolder(folder) {
  const away = folder + '.away';
  const had = existsSync(folder);
  if (had) renameSync(folder, away);
  writeFileSync(folder, '');
  return () => {
    unlinkSync(folder);
    if (had) renameSync(away, folder);
  };
}

/**
 * The PNGs of `folder` not among `earlier`, each with its PNG text ({ name, meta }), once `count`
 * have come and the next poll cycles have written no second copy; more than `count` fails.
 */
export async function savedOnce(folder, earlier, count, { timeout = 90000, settleMs = 6000 } = {}) {
  const added = () => pngsIn(folder).filter((n) => !earlier.includes(n));
  await waitFor(() => added().length >= count, { timeout, step: 500, what: `${count} results saved in ${folder}` });
  await sleep(settleMs); // a poll cycle's retry would write a second copy now
  const files = added();
  assert.equal(files.length, count, 'each result saved once: ' + files.join(', '));
  return files.map((name) => ({ name, meta: pngTexts(readFileSync(join(folder, name))) }));
}

/**
 * The saver's header notice while a shop folder cannot be written: waits until it names `count`
 * paid results pending for a failed write with its 重试, takes the `screenshot`, runs `unblock`
 * and presses 重试 (unless the next poll cycle's retry was quicker); the notice then goes.
 */
export async function pendingUntilWritable(page, count, unblock, { screenshot } = {}) {
  try {
    await page.waitText(`${count} 个已付费结果待保存：写入文件失败`, 120000);
    // While a poll cycle's retry runs, its results are saving, not pending, and the notice is away
    // for that moment: its 重试 is looked for until the notice is back.
    await waitFor(async () => Boolean(await page.buttonState('重试')), { timeout: 20000, step: 300, what: 'the notice offering 重试' });
    await screenshot?.();
  } finally {
    unblock();
  }
  await page.clickButton('重试').catch(() => {});
  await waitFor(async () => !(await page.text()).includes('个已付费结果待保存'), { timeout: 90000, step: 500, what: 'the notice gone' });
}

/**
 * An F5 while a held run draws: the reloaded page (known by its `landmark` text) shows the run
 * again, its `screens` cards in the grid, none as failed, and its button (label prefix `button`)
 * the price the run was charged at (`price`, read by `priceRe`), before and after the stand-in
 * lets the drawings go (`release`) and `saved` has checked what they wrote; then every card shows
 * its finished screen with its picture. With `pressable` the button can be pressed again after
 * the reload: the inputs of the click (photos, analysis) are back on the page.
 */
export async function reloadMidRun(host, page, { landmark, screens, button, price, priceRe, release, saved, screenshot, shots, pressable = false }) {
  const noneFailed = async () => assert.ok((await page.cards()).every((c) => c.status !== 'failed'), 'no screen shown failed');
  const priced = () =>
    waitFor(async () => priceIn(await page.buttonText(button), priceRe) === price, { timeout: 20000, step: 300, what: `${button} showing the run's price ${price}` }).catch(async (e) => {
      throw new Error(`${e.message}: ${await page.buttonText(button)}`);
    });
  await host.run('location.reload(); return true;');
  await page.waitText(landmark, 60000);
  await waitFor(async () => (await page.cards()).length === screens, { timeout: 30000, step: 300, what: `the run's ${screens} screens shown again` });
  await noneFailed();
  await priced();
  if (pressable) {
    await waitFor(
      () =>
        host.run(
          `const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '').startsWith(arguments[0]));
           return !!b && !b.disabled;`,
          [button],
        ),
      { timeout: 20000, step: 300, what: `${button} pressable again, the photos and analysis of the click back` },
    );
  }
  await screenshot(`${shots}-1-reloaded.png`);
  assert.ok((await release()).ok, 'hold switched off');
  await saved();
  await waitFor(async () => {
    const cards = await page.cards();
    return cards.length === screens && cards.every((c) => c.status === 'success' && c.loaded);
  }, { timeout: 30000, step: 300, what: `every one of the ${screens} screens finished with its picture` }).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await page.cards())}`);
  });
  await priced();
  await screenshot(`${shots}-2-saved.png`);
}

/**
 * Opens a page through the side menu, as a seller leaves one page for another (the window is not
 * loaded anew): clicks the entry `label`, opening its folded group `group` first where given.
 */
export function goToMenu(host, label, group) {
  return waitFor(
    () =>
      host.run(
        `const [label, group] = arguments;
         const shown = (x) => x.offsetParent !== null;
         const find = () => [...document.querySelectorAll('.ant-menu-item')].find((x) => shown(x) && x.innerText.trim() === label);
         let item = find();
         if (!item && group) [...document.querySelectorAll('.ant-menu-submenu-title')].find((x) => x.innerText.includes(group))?.click();
         item = item ?? find();
         if (!item) return false;
         item.click(); return true;`,
        [label, group],
      ),
    { what: `the menu entry ${label}` },
  );
}

/** The number a button shows by `re` (matched with white space removed); NaN when it shows none. */
export function priceIn(text, re = /（(\d+)珀币）/) {
  const m = re.exec(String(text).replace(/\s/g, ''));
  return m ? Number(m[1]) : NaN;
}

/** Like priceIn, but a button that shows no price fails the test. */
export function shownPrice(text, re = /（(\d+)珀币）/) {
  const n = priceIn(text, re);
  assert.ok(Number.isFinite(n), `${re} in ${text}`);
  return n;
}

/**
 * While a run goes on: waits for the action area's run lines to read `progress`, takes the
 * `screenshot` (where given), then asserts that the buttons labelled `buttons` (label prefixes),
 * each with its price, and the run lines lie inside the window as it stands, uncovered.
 */
export async function assertRunInView(page, { buttons, progress, screenshot }) {
  let seen;
  await waitFor(
    async () => {
      seen = await page.actionView(buttons);
      return progress.test(seen.lines.text) && seen.buttons.every((b) => Number.isFinite(priceIn(b.text)));
    },
    { timeout: 30000, step: 300, what: 'the run lines reading ' + progress },
  ).catch((e) => {
    throw new Error(`${e.message}; the action area shows ${JSON.stringify(seen)}`);
  });
  await page.painted();
  await screenshot?.();
  const { view, buttons: shown, lines } = await page.actionView(buttons);
  const inside = (box) => !!box && box.top >= 0 && box.left >= 0 && box.bottom <= view.height && box.right <= view.width;
  for (const b of shown) {
    assert.ok(inside(b.box), `${b.want} inside the ${view.width}×${view.height} window: ${JSON.stringify(b.box)}`);
    assert.ok(b.onTop, `${b.want} not covered`);
    shownPrice(b.text);
  }
  assert.match(lines.text, progress);
  assert.ok(inside(lines.box), `the run lines inside the ${view.width}×${view.height} window: ${JSON.stringify(lines.box)}`);
}

/** The balance in a sign-in answer (a number, or the points record). */
export const pointsOf = (login) => (typeof login.points === 'number' ? login.points : login.points.balance);

/**
 * Starts the stand-in with `taskDelayMs`, signs up the seller `seller-<pid>-<time>@example.com`
 * (or takes the administrator for `seller: 'admin'`), gives it `points`, and makes a world.
 */
export async function openHostRoad({ seller, points, taskDelayMs }) {
  const cloud = await startCloud({ taskDelayMs, webRoot: '' });
  try {
    const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);
    const control = (what, body) =>
      fetch(`${cloud.baseUrl}/__control/${what}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    const user =
      seller === 'admin'
        ? { username: 'admin', password: ADMIN_PASSWORD }
        : { username: `${seller}-${process.pid}-${Date.now()}@example.com`, password: 'Secret-Pass-9' };
    if (seller !== 'admin') {
      const captcha = await api('GET', '/auth/captcha');
      const reg = await api('POST', '/auth/register', { body: { password: user.password, captcha_key: captcha.data.captcha_key, email: user.username } });
      assert.ok(reg.ok, 'registered: ' + JSON.stringify(reg.data));
    }
    const setPoints = (balance) => control('points', { username: user.username, balance, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
    assert.ok((await setPoints(points)).ok, 'points given to ' + user.username);
    const world = await createWorld();
    const hosts = [];
    const login = async () => (await api('POST', '/auth/login', { body: user })).data;
    return {
      cloud,
      world,
      user,
      api,
      control,
      setPoints,
      login,
      shopsDir: join(world.env.HOME, 'shops'),
      /** How many started tasks the stand-in holds (switching the hold on again changes nothing). */
      async held() {
        return (await (await control('hold', { on: true })).json()).held;
      },
      async balance() {
        return pointsOf(await login());
      },
      async token() {
        return (await login()).access_token;
      },
      /** Starts the host on the stand-in; `env` adds to its environment. */
      async startHost(env = {}) {
        const host = await world.startHost({ env: { PRAVEN_API_BASE: cloud.baseUrl, ...env } });
        hosts.push(host);
        return host;
      },
      /**
       * Kills the host's process at once (no quit, nothing on the way out runs, as a crash would)
       * and starts the host again on the same profile; answers the new host, its page loaded.
       */
      async restartHost(host, env = {}) {
        process.kill(host.pid(), 'SIGKILL');
        await host.waitExit(20000);
        await host.close();
        const again = await world.startHost({ env: { PRAVEN_API_BASE: cloud.baseUrl, ...env } });
        hosts.push(again);
        await waitFor(() => again.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__').catch(() => false), { timeout: 30000, what: 'the page after the restart' });
        return again;
      },
      async close() {
        for (const host of hosts) await host.close().catch(() => {});
        world.dispose();
        await cloud.stop();
      },
    };
  } catch (e) {
    await cloud.stop();
    throw e;
  }
}

/**
 * openHostRoad for the tests of the enclosing describe(): opened in a before hook (the file's own
 * before hooks run after it), closed in an after hook. Answers the road, filled in once opened.
 */
export function useHostRoad(options) {
  const road = {};
  let opened;
  before(async () => {
    opened = await openHostRoad(options);
    Object.assign(road, opened);
  });
  after(async () => {
    await opened?.close();
  });
  return road;
}
