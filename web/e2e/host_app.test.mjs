// The real desktop host under Xvfb: the packaged page, the command channel, the local-file scheme,
// the kit's permission set and navigation rule, storage across restarts, and the exit codes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, createWorld, sleep, waitFor } from './host_harness.mjs';

const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'host-shots');

// The whole X screen, window frame and all, for a person to look at.
async function screenshot(host, name) {
  mkdirSync(SHOTS, { recursive: true });
  await sleep(500);
  spawnSync('import', ['-window', 'root', join(SHOTS, name)]);
}

/** Makes `script` (a shell body; "$1" is the address) the default handler of http addresses. */
function installFakeBrowser(world, script) {
  const apps = join(world.env.XDG_DATA_HOME, 'applications');
  mkdirSync(apps, { recursive: true });
  const fake = join(world.dir, 'fake-browser.sh');
  writeFileSync(fake, `#!/bin/sh\n${script}\n`);
  chmodSync(fake, 0o755);
  writeFileSync(
    join(apps, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake\nExec=${fake} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  );
  mkdirSync(world.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(
    join(world.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n',
  );
}

/** Six small clips with sound, made with ffmpeg, inside `shop`. */
function makeShots(shop) {
  const dir = join(shop, 'clips');
  mkdirSync(dir, { recursive: true });
  const files = [];
  for (let i = 1; i <= 6; i++) {
    const file = join(dir, `shot${i}.mp4`);
    const r = spawnSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=size=320x240:rate=25:duration=1`,
      '-f', 'lavfi', '-i', `sine=frequency=${300 + i * 50}:duration=1`, '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', file]);
    if (r.status !== 0) throw new Error('ffmpeg could not make a clip: ' + r.stderr);
    files.push(file);
  }
  return files;
}

describe('the packaged page and the command channel', () => {
  let world;
  let host;
  let server;
  let serverPort;
  let opened;

  before(async () => {
    world = await createWorld();
    // A stand-in "system browser": the default handler of http addresses writes what it was given.
    opened = join(world.dir, 'opened.txt');
    installFakeBrowser(world, `echo "$1" >> "${opened}"`);
    server = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.end(Buffer.from([0, 255, 7]));
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    serverPort = server.address().port;
    host = await world.startHost({ env: { PRAVEN_API_BASE: 'http://127.0.0.1:59999' } });
    await waitFor(() => host.run('return document.readyState === "complete"'), { what: 'page load' });
  });

  after(async () => {
    await host?.close();
    server?.close();
    world?.dispose();
  });

  test('shows the packaged start page with its Chinese title, marker and injected service address', async () => {
    assert.match(await host.url(), /^app:\/\/localhost\//);
    // The interface renders after its scripts have loaded.
    await waitFor(() => host.run('return /[\u4e00-\u9fff]/.test(document.body.innerText)'), { what: 'Chinese text' });
    const page = await host.run(`return {
      title: document.title, lang: document.documentElement.lang,
      root: !!document.getElementById('root'), text: document.body.innerText,
      apiBase: window.__PRAVEN_HOST__.apiBase, kitGlobal: '__TAURI__' in window,
      secure: window.isSecureContext }`);
    assert.match(page.title, /琥珀湾图创/);
    assert.equal(page.lang, 'zh-CN');
    assert.ok(page.root);
    assert.match(page.text, /[\u4e00-\u9fff]/, 'the page shows Chinese text');
    assert.equal(page.apiBase, 'http://127.0.0.1:59999');
    assert.equal(page.kitGlobal, false);
    assert.equal(page.secure, true);
    const fonts = spawnSync('fc-list', [':lang=zh', 'family'], { encoding: 'utf8' }).stdout;
    assert.ok(fonts.trim().length > 0, 'a CJK font is installed');
    await sleep(1500);
    await screenshot(host, 'start-page.png');
  });

  test("the start's first screens take the component kit's styles from the start page", async () => {
    await waitFor(() => host.run('return document.body.innerText.includes("我的店铺")'), { what: 'the shop list' });
    const styles = await host.run(`
      const sheet = document.querySelector('style[data-first-paint]');
      const probe = document.createElement('div');
      probe.className = 'data-ant-cssinjs-cache-path';
      document.body.appendChild(probe);
      const map = getComputedStyle(probe).content.replace(/^"|"$/g, '');
      probe.remove();
      // Styles the kit made at run time; their keyframes come without a token.
      const made = [...document.querySelectorAll('style[data-css-hash]')];
      return { sheet: !!sheet, paths: map.split(';').map((e) => e.split(':')[0]),
        madeTokens: [...new Set(made.map((s) => s.getAttribute('data-token-hash')).filter(Boolean))],
        madeLayout: made.filter((s) => /\\.ant-layout\\{|\\.ant-menu\\{/.test(s.textContent)).length }`);
    assert.ok(styles.sheet, 'the start page carries the style sheet');
    // The frame and the shop list are in it, made with the interface's theme: a style the kit made
    // at run time with another theme would name another token. Other screens' forms are not.
    for (const part of ['Layout-Layout', 'Menu-Menu', 'Button-Button', 'Empty-Empty', 'Badge-Badge'])
      assert.ok(styles.paths.some((p) => p.split('|')[1] === part), part);
    for (const part of ['Form-Form', 'Grid-Grid'])
      assert.ok(!styles.paths.some((p) => p.split('|')[1] === part), `${part} is not in the start's sheet`);
    const tokens = new Set(styles.paths.map((p) => p.split('|')[0]));
    for (const made of styles.madeTokens) assert.ok(tokens.has(made), `a style made at run time with token ${made}`);
    assert.equal(styles.madeLayout, 0, "the frame's own styles are not made again");
  });

  test('the window keeps its own title while the document has another', async () => {
    assert.match(await host.run('return document.title'), /琥珀湾图创/);
    const names = () => {
      const ids = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(host.pid())], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
      return ids.map((id) => spawnSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).stdout.trim());
    };
    const titled = await waitFor(() => names().find((n) => n.length > 0), { what: 'the host window' });
    assert.equal(titled, 'Dravok - 电商图创工作台');
    assert.deepEqual(await host.kit('window', 'title'), { ok: true, value: 'Dravok - 电商图创工作台' });
  });

  test('named commands answer, reject with the exact text, and download_bytes arrives as bytes', async () => {
    assert.deepEqual(await host.invoke('app_version', { anything: 1 }), { ok: true, value: '0.1.0' });
    assert.deepEqual(await host.invoke('list_files', { root_path: world.dir }), {
      ok: false,
      error: 'invalid args `category` for command `list_files`: command list_files missing required key category',
    });
    assert.deepEqual(await host.invoke('List_files', {}), { ok: false, error: 'Command List_files not found' });
    const bytes = await host.invoke('download_bytes', { url: `http://127.0.0.1:${serverPort}/x.bin` });
    assert.deepEqual(bytes, { ok: true, bytes: [0, 255, 7] });
    const port = await host.invoke('get_file_server_port');
    assert.ok(port.ok && Number.isInteger(port.value) && port.value > 0);
  });

  test('client-side routes and unknown script paths get the start page', async () => {
    const answers = await host.run(`
      const out = {};
      for (const p of ['/projects', '/assets/missing-0000.js', '/']) {
        const r = await fetch(p);
        out[p] = { status: r.status, type: r.headers.get('Content-Type'), root: (await r.text()).includes('id="root"') };
      }
      return out;`);
    for (const p of ['/projects', '/assets/missing-0000.js', '/']) {
      assert.equal(answers[p].status, 200, p);
      assert.match(answers[p].type, /^text\/html; charset=utf-8/, p);
      assert.ok(answers[p].root, p);
    }
    await host.navigate('app://localhost/projects');
    await waitFor(() => host.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__'), { what: 'route load' });
    assert.equal(await host.url(), 'app://localhost/projects');
    assert.ok(await host.run('return !!document.getElementById("root")'));
    await screenshot(host, 'projects-route.png');
  });

  test('kit operations outside the permission set are refused; hide and queries are granted', async () => {
    for (const op of ['show', 'close', 'destroy', 'minimize', 'set_size']) {
      const r = await host.kit('window', op);
      assert.deepEqual(r, { ok: false, error: `window.${op} not allowed by the permission set` });
    }
    for (const [f, op] of [['dialog', 'message'], ['dialog', 'save'], ['shell', 'execute'], ['webview', 'create']]) {
      assert.equal((await host.kit(f, op)).ok, false, `${f}.${op}`);
    }
    assert.deepEqual(await host.kit('window', 'is_visible'), { ok: true, value: true });
    const size = await host.kit('window', 'inner_size');
    assert.ok(size.ok && size.value.width >= 960 && size.value.height >= 600);
    assert.deepEqual(await host.kit('app', 'version'), { ok: true, value: '0.1.0' });
    // The dialog facility's replacements: alert shows nothing, confirm's promise rejects.
    const dialogs = await host.run(`
      const a = window.alert('x');
      let c;
      try { await window.confirm('sure?'); c = 'resolved'; } catch (e) { c = 'rejected: ' + e; }
      return { a: a === undefined, c };`);
    assert.deepEqual(dialogs, { a: true, c: 'rejected: dialog.confirm not allowed by the permission set' });
    const shell = await host.kit('shell', 'open', { path: 'file:///etc/passwd' });
    assert.equal(shell.ok, false);
  });

  test('events emitted by the page come back through the host to its listeners until unlistened', async () => {
    const got = await host.run(`
      const H = window.__PRAVEN_HOST__;
      const seen = [];
      const stop = await H.listen('shop-changed', (e) => seen.push(e));
      await H.kit('event', 'emit', { event: 'shop-changed', payload: { root: '/店铺' } });
      await H.kit('event', 'emit_to', { target: 'main', event: 'shop-changed', payload: 2 });
      await new Promise((r) => setTimeout(r, 200));
      await stop();
      await H.kit('event', 'emit', { event: 'shop-changed', payload: 3 });
      await new Promise((r) => setTimeout(r, 200));
      return seen;`);
    assert.deepEqual(got, [
      { event: 'shop-changed', payload: { root: '/店铺' } },
      { event: 'shop-changed', payload: 2 },
    ]);
  });

  test('a page of another origin inside the view gets no command answered', async () => {
    const r = await host.run(`
      return await new Promise((resolve) => {
        const f = document.createElement('iframe');
        f.setAttribute('sandbox', 'allow-scripts');
        f.srcdoc = '<script>fetch("ipc://localhost/cmd/app_version", {method: "POST", body: "{}"})' +
          '.then(r => r.text()).then(t => parent.postMessage(t, "*"), e => parent.postMessage("failed: " + e, "*"))<\\/script>';
        window.addEventListener('message', (e) => { f.remove(); resolve(e.data); }, { once: true });
        // The view does not load an inline document at all, so its script may never speak.
        setTimeout(() => { f.remove(); resolve('no answer'); }, 1500);
        document.body.appendChild(f);
      });`);
    assert.ok(!r.includes('0.1.0'), `answered: ${r}`);
  });

  test('the view loads nothing but the packaged pages: no empty or inline document, in the window or a frame', async () => {
    const ran = await host.run(`
      return await new Promise((resolve) => {
        const seen = [];
        window.addEventListener('message', (e) => seen.push(String(e.data)));
        const inline = document.createElement('iframe');
        inline.srcdoc = '<script>parent.postMessage("inline ran", "*")<\\/script>';
        document.body.append(inline);
        setTimeout(() => { inline.remove(); resolve(seen); }, 1500);
      });`);
    assert.deepEqual(ran, [], 'an inline document ran');
    for (const away of ['about:blank', 'about:srcdoc']) {
      await host.run(`location.href = ${JSON.stringify(away)}; return true;`);
      await sleep(700);
      assert.match(await host.url(), /^app:\/\/localhost\//, away);
    }
    assert.equal(await host.run(`return window.open('about:blank') === null`), true);
    assert.ok(await host.run('return !!window.__PRAVEN_HOST__ && !!document.getElementById("root")'));
  });

  test('a control character in a saved name is refused on both byte roads, and nothing lands in the shop', async () => {
    const shop = join(world.dir, 'nul-shop');
    const r = await host.run(
      `const H = window.__PRAVEN_HOST__;
       const tryIt = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e && e.message || e) }));
       const req = (name) => ({ req: { root_path: arguments[0], category: 'works', file_name: name } });
       const c = String.fromCharCode;
       return {
         json: await tryIt(H.invoke('save_file', { req: { ...req('a' + c(0) + '.png').req, data: [1, 2] } })),
         bytes: await tryIt(H.invoke('save_file', req('b' + c(0) + '.png'), new Uint8Array([1, 2]))),
         folder: await tryIt(H.invoke('create_directory', { root_path: arguments[0], category: 'works', dir_name: '套' + c(10) + '图' })),
       };`,
      [shop],
    );
    assert.deepEqual(r.json, { ok: false, e: '路径不能包含控制字符: a\\x00.png' });
    assert.deepEqual(r.bytes, { ok: false, e: '路径不能包含控制字符: b\\x00.png' });
    assert.deepEqual(r.folder, { ok: false, e: '路径不能包含控制字符: 套\\x0A图' });
    assert.equal(existsSync(shop), false, 'nothing was created');
  });

  test('navigations away from the packaged origin stay out of the view; clicked links go to the browser', async () => {
    await host.run(`location.href = 'http://127.0.0.1:${serverPort}/away'; return true;`);
    await sleep(700);
    assert.match(await host.url(), /^app:\/\/localhost\//);
    const opened1 = await host.run(`return window.open('http://127.0.0.1:${serverPort}/popup') === null`);
    assert.equal(opened1, true);
    await host.run(`
      const a = document.createElement('a');
      a.id = 'ext-link'; a.href = 'http://127.0.0.1:${serverPort}/clicked'; a.textContent = 'link';
      a.style.cssText = 'position:fixed;left:10px;top:10px;font-size:30px;z-index:99999;background:#fff';
      document.body.appendChild(a); return true;`);
    const el = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: '#ext-link' });
    const elId = Object.values(el)[0];
    await host.call('POST', `/session/${host.id}/element/${elId}/click`, {});
    await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').includes('/clicked'), {
      what: 'the system browser to receive the clicked link',
    });
    const lines = readFileSync(opened, 'utf8');
    assert.ok(lines.includes('/popup'), 'window.open goes to the system browser');
    assert.ok(!lines.includes('/away'), 'a navigation by script alone opens nothing');
    assert.match(await host.url(), /^app:\/\/localhost\//);
  });

  test('local-file URLs: inside a served root served (with ranges), outside or escaping with ".." refused with 403', async () => {
    const shop = join(world.dir, 'shop');
    const outside = join(world.dir, 'outside');
    mkdirSync(join(shop, 'img'), { recursive: true });
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(shop, 'img', 'a 图.png'), Buffer.from('0123456789'));
    writeFileSync(join(outside, 'b.png'), Buffer.from('secret'));
    mkdirSync(join(world.dir, 'shop2'), { recursive: true });
    writeFileSync(join(world.dir, 'shop2', 'c.png'), Buffer.from('other'));
    // Any shop command registers its root.
    await host.invoke('file_exists', { root_path: shop, category: 'img', file_name: 'a 图.png' });
    const r = await host.run(
      `const [shop, outside, dir] = arguments;
       const url = (p) => 'asset://localhost/' + encodeURIComponent(p);
       const get = async (p, headers) => {
         const res = await fetch(url(p), { headers });
         return { status: res.status, type: res.headers.get('Content-Type'), range: res.headers.get('Content-Range'),
                  body: res.status < 300 ? await res.text() : '' };
       };
       return {
         inside: await get(shop + '/img/a 图.png'),
         range: await get(shop + '/img/a 图.png', { Range: 'bytes=2-4' }),
         outside: await get(outside + '/b.png'),
         escape: await get(shop + '/img/../../outside/b.png'),
         prefix: await get(dir + '/shop2/c.png'),
         missing: await get(shop + '/img/none.png'),
         img: await new Promise((res) => { const i = new Image(); i.onload = () => res('load'); i.onerror = () => res('error');
                                           i.src = url(outside + '/b.png'); }),
       };`,
      [shop, outside, world.dir],
    );
    assert.deepEqual(r.inside, { status: 200, type: 'image/png', range: null, body: '0123456789' });
    assert.deepEqual(r.range, { status: 206, type: 'image/png', range: 'bytes 2-4/10', body: '234' });
    assert.equal(r.outside.status, 403);
    assert.equal(r.escape.status, 403);
    assert.equal(r.prefix.status, 403);
    assert.equal(r.missing.status, 404);
    assert.equal(r.img, 'error');
  });
  test('save_file carries its content as bytes, the JSON list still works, and read_file answers bytes', async () => {
    const shop = join(world.dir, 'bytes-shop');
    const r = await host.run(`
      const H = window.__PRAVEN_HOST__;
      const bytes = new Uint8Array(300000);
      for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31) & 255;
      const root = arguments[0];
      const bin = await H.invoke('save_file', { req: { root_path: root, category: 'works', file_name: 'bin.png' } }, bytes);
      const list = await H.invoke('save_file', { req: { root_path: root, category: 'works', file_name: 'list.png', data: Array.from(bytes.subarray(0, 1000)) } });
      const back = new Uint8Array(await H.invoke('read_file', { root_path: root, category: 'works', file_name: 'bin.png' }));
      const same = back.length === bytes.length && back.every((b, i) => b === bytes[i]);
      const refusals = [];
      for (const req of [{ root_path: root, category: 'works' }, { root_path: root, category: 'works', file_name: '../../x.png' }]) {
        const one = await H.invoke('save_file', { req }, bytes).catch((e) => e);
        const two = await H.invoke('save_file', { req: { ...req, data: [1, 2] } }).catch((e) => e);
        refusals.push([one, two]);
      }
      return { bin, list, same, refusals };`, [shop]);
    assert.equal(r.bin, join(shop, '作品库', 'bin.png'));
    assert.equal(r.list, join(shop, '作品库', 'list.png'));
    assert.ok(r.same, 'read_file gives back the bytes written');
    const disk = readFileSync(join(shop, '作品库', 'bin.png'));
    assert.equal(disk.length, 300000);
    assert.ok(disk.every((b, i) => b === ((i * 31) & 255)));
    assert.deepEqual(readFileSync(join(shop, '作品库', 'list.png')), disk.subarray(0, 1000));
    assert.deepEqual(r.refusals[0], [
      'invalid args `req` for command `save_file`: missing field `file_name`',
      'invalid args `req` for command `save_file`: missing field `file_name`',
    ]);
    assert.equal(r.refusals[1][0], r.refusals[1][1]);
    assert.match(r.refusals[1][0], /\S/);
    assert.ok(!existsSync(join(world.dir, 'x.png')));
  });

  test('window.prompt shows a real prompt and answers what was typed; alert stays silent', async () => {
    await host.run(`window.__asked = undefined; setTimeout(() => { window.__asked = window.prompt('模板名称', '我的模板'); }, 0); return true;`);
    const text = await waitFor(() => host.call('GET', `/session/${host.id}/alert/text`).catch(() => null), { what: 'the prompt' });
    assert.equal(text, '模板名称');
    await screenshot(host, 'prompt.png');
    await host.call('POST', `/session/${host.id}/alert/text`, { text: '夏季主图' });
    await host.call('POST', `/session/${host.id}/alert/accept`, {});
    assert.equal(await waitFor(() => host.run('return window.__asked'), { what: 'the prompt answer' }), '夏季主图');
    await host.run(`setTimeout(() => { window.__cancelled = window.prompt('再问一次'); }, 0); return true;`);
    await waitFor(() => host.call('GET', `/session/${host.id}/alert/text`).catch(() => null), { what: 'the second prompt' });
    await host.call('POST', `/session/${host.id}/alert/dismiss`, {});
    assert.equal(await host.run('return window.__cancelled'), null);
    await host.run(`window.alert('不会出现'); return true;`);
    await assert.rejects(host.call('GET', `/session/${host.id}/alert/text`), /no such alert/);
  });

  test('the window keeps drawing and answering kit calls while a film composes', async () => {
    const shop = join(world.dir, 'film-shop');
    const shots = makeShots(shop);
    // A page animation that paints every frame, and the frame times it saw.
    await host.run(`
      const el = document.createElement('div');
      el.id = 'anim';
      el.style.cssText = 'position:fixed;inset:0;z-index:100000;font:bold 120px sans-serif;color:#fff;display:flex;align-items:center;justify-content:center';
      document.body.appendChild(el);
      window.__frames = [];
      const tick = (t) => {
        window.__frames.push(t);
        el.style.background = 'hsl(' + Math.floor(t / 4) % 360 + ',70%,45%)';
        el.textContent = String(window.__frames.length);
        window.__raf = requestAnimationFrame(tick);
      };
      window.__raf = requestAnimationFrame(tick);
      return true;`);
    await sleep(500);
    await host.run('window.__frames = []; return true;');
    await sleep(1500);
    const idle = await host.run('const f = window.__frames; window.__frames = []; return f;');
    await host.run(`
      const H = window.__PRAVEN_HOST__;
      window.__composed = null;
      window.__started = performance.now();
      H.invoke('compose_final_video', { req: { root_path: arguments[0], output_file_name: '成片',
        shots: arguments[1].map((p, i) => ({ index: i + 1, video_path: p })) } })
        .then((v) => { window.__composed = { ok: true, v, at: performance.now() }; },
              (e) => { window.__composed = { ok: false, e: String(e), at: performance.now() }; });
      return true;`, [shop, shots]);
    const title = await host.run(`const v = await window.__PRAVEN_HOST__.kit('window', 'title'); return { v, at: performance.now(), composed: window.__composed };`);
    assert.equal(title.v, 'Dravok - 电商图创工作台');
    assert.equal(title.composed, null, 'the kit call answered before the compose did');
    const shotA = join(SHOTS, 'compose-a.png');
    const shotB = join(SHOTS, 'compose-b.png');
    mkdirSync(SHOTS, { recursive: true });
    spawnSync('import', ['-window', 'root', shotA]);
    await sleep(1000);
    spawnSync('import', ['-window', 'root', shotB]);
    const stillComposing = await host.run('return window.__composed === null');
    const composed = await waitFor(() => host.run('return window.__composed'), { timeout: 120000, step: 250, what: 'the film' });
    assert.ok(composed.ok, 'composed: ' + JSON.stringify(composed));
    assert.equal(composed.v.input_count, 6);
    assert.ok(existsSync(composed.v.output_path));
    assert.ok(stillComposing, 'both screenshots were taken while the film composed');
    assert.ok(!readFileSync(shotA).equals(readFileSync(shotB)), 'the animation moved between the two screenshots');
    const during = await host.run('cancelAnimationFrame(window.__raf); document.getElementById("anim").remove(); return window.__frames;');
    const gaps = (f) => f.slice(1).map((t, i) => t - f[i]).sort((a, b) => a - b);
    const stats = (f) => {
      const g = gaps(f);
      return { frames: f.length, p99: g[Math.floor(g.length * 0.99)] ?? 0, max: g[g.length - 1] ?? 0 };
    };
    const busy = stats(during.filter((t) => t <= composed.at));
    console.log(`[frames] idle ${JSON.stringify(stats(idle))}; during compose_final_video of 6 shots ${JSON.stringify(busy)} over ${(composed.at - title.at).toFixed(0)} ms`);
    assert.ok(busy.frames > 10, 'frames kept coming during the compose');
  });

  test('the folder dialog is titled 选择项目根目录 and no other command runs while it is open', async () => {
    await host.run(`
      const H = window.__PRAVEN_HOST__;
      window.__picked = undefined; window.__version = undefined;
      H.invoke('pick_folder').then((v) => { window.__picked = { v, at: performance.now() }; });
      setTimeout(() => H.invoke('app_version').then((v) => { window.__version = { v, at: performance.now() }; }), 300);
      return true;`);
    const dialog = await waitFor(
      () => spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^选择项目根目录$'], { encoding: 'utf8' }).stdout.trim().split('\n')[0],
      { what: 'the folder dialog' },
    );
    await sleep(800);
    await screenshot(host, 'pick-folder.png');
    // Kit calls still answer; the queued command does not start before the dialog closes.
    assert.deepEqual(await host.kit('window', 'is_visible'), { ok: true, value: true });
    assert.equal(await host.run('return window.__version === undefined'), true);
    spawnSync('xdotool', ['windowfocus', '--sync', dialog]);
    spawnSync('xdotool', ['key', 'Escape']);
    const picked = await waitFor(() => host.run('return window.__picked'), { what: 'the dialog to answer' });
    assert.equal(picked.v, null, 'a cancelled dialog answers null');
    const version = await waitFor(() => host.run('return window.__version'), { what: 'app_version' });
    assert.equal(version.v, '0.1.0');
    assert.ok(version.at >= picked.at, 'app_version ran after the dialog closed');
  });
});

describe('restarts, single instance and exit codes', () => {
  let world;
  before(async () => {
    world = await createWorld();
  });
  after(() => world?.dispose());

  test('a browser started by open_path and still running does not keep the file server port after quit', async () => {
    const pidFile = join(world.dir, 'browser.pid');
    installFakeBrowser(world, `echo $$ > "${pidFile}"; exec sleep 120`);
    const host = await world.startHost();
    await waitFor(() => host.run('return document.readyState === "complete"'), { what: 'page load' });
    const port = (await host.invoke('get_file_server_port')).value;
    assert.ok(port > 0);
    assert.deepEqual(await host.invoke('open_path', { path: 'http://127.0.0.1:9/product' }), { ok: true, value: null });
    const browser = Number(await waitFor(() => existsSync(pidFile) && readFileSync(pidFile, 'utf8').trim(), { what: 'the browser' }));
    try {
      assert.equal(await host.quitAndWait(), 0);
      assert.ok(existsSync(`/proc/${browser}`), 'the browser is still running');
      const fds = spawnSync('ls', ['-l', `/proc/${browser}/fd`], { encoding: 'utf8' }).stdout;
      assert.ok(!/socket:/.test(fds), 'the browser holds no socket of the host: ' + fds);
      // The port the host had is free again while the browser runs.
      const bound = await new Promise((res) => {
        const probe = createNetServer();
        probe.once('error', (e) => res(e.code));
        probe.listen(port, '127.0.0.1', () => probe.close(() => res('bound')));
      });
      assert.equal(bound, 'bound');
    } finally {
      try {
        process.kill(browser, 'SIGKILL');
      } catch {
        /* gone already */
      }
    }
  });

  test('localStorage and an IndexedDB "keyval-store" entry survive a restart; quit_app exits 0', async () => {
    const first = await world.startHost();
    await waitFor(() => first.run('return document.readyState === "complete"'), { what: 'page load' });
    await first.run(`
      localStorage.setItem('qz_token', 'token-123');
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open('keyval-store');
        r.onupgradeneeded = () => r.result.createObjectStore('keyval');
        r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error);
      });
      await new Promise((res, rej) => {
        const tx = db.transaction('keyval', 'readwrite');
        tx.objectStore('keyval').put({ shops: ['甲'] }, 'qz_projects_cache');
        tx.oncomplete = res; tx.onerror = () => rej(tx.error);
      });
      db.close();
      return true;`);
    assert.equal(await first.quitAndWait(), 0);

    const second = await world.startHost();
    await waitFor(() => second.run('return document.readyState === "complete"'), { what: 'page load' });
    const kept = await second.run(`
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open('keyval-store');
        r.onupgradeneeded = () => r.result.createObjectStore('keyval');
        r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error);
      });
      const v = await new Promise((res, rej) => {
        const g = db.transaction('keyval').objectStore('keyval').get('qz_projects_cache');
        g.onsuccess = () => res(g.result); g.onerror = () => rej(g.error);
      });
      return { token: localStorage.getItem('qz_token'), idb: v };`);
    assert.deepEqual(kept, { token: 'token-123', idb: { shops: ['甲'] } });
    assert.equal(await second.quitAndWait(), 0);
  });

  test('a second start while the first runs exits 0 at the guard; without the pid file it hands over', async () => {
    const first = await world.startHost();
    await waitFor(() => first.run('return document.readyState === "complete"'), { what: 'page load' });
    const firstPid = first.pid();
    assert.equal(readFileSync(world.pidFile, 'utf8'), String(firstPid));

    const blocked = await world.spawnHost();
    assert.equal(blocked.code, 0);
    assert.equal(blocked.stdout, '');
    assert.match(blocked.stderr, /琥珀湾图创已在运行中/, 'the notice is on standard error too');
    assert.ok(!blocked.stderr.includes('[file-server]'), 'the second start never reached the setup hook');
    assert.equal(readFileSync(world.pidFile, 'utf8'), String(firstPid), 'the guard left the pid file alone');

    // Hidden by the page (the close dialog's "hide"), then a start that the guard lets through.
    assert.deepEqual(await first.kit('window', 'hide'), { ok: true, value: null });
    assert.deepEqual(await first.kit('window', 'is_visible'), { ok: true, value: false });
    rmSync(world.pidFile);
    const handed = await world.spawnHost();
    assert.equal(handed.code, 0);
    assert.ok(!handed.stderr.includes('[file-server]'), 'the handed-over start opened nothing of its own');
    assert.equal(readFileSync(world.pidFile, 'utf8'), String(handed.pid));
    await waitFor(async () => (await first.kit('window', 'is_visible')).value === true, {
      what: 'the first window to be presented',
    });
    assert.equal(await first.quitAndWait(), 0);
  });

  const privateMounts = spawnSync('unshare', ['-m', '--propagation', 'private', 'true']).status === 0;
  test('the page still loads with the web build folder moved away', { skip: !privateMounts && 'needs private mounts (root)' }, async () => {
    // The folder is hidden from the host alone (a private mount over it), so other users of the
    // tree are not disturbed.
    const dist = process.env.PRAVEN_WEB_DIST || join(ROOT, 'web', 'dist');
    const host = await world.startHost({ hideDir: dist });
    await waitFor(() => host.run('return document.readyState === "complete"'), { what: 'page load' });
    const seen = await host.run(`return {
      ok: !!document.getElementById("root") && document.title.includes("琥珀湾图创"),
      scripts: [...document.scripts].map((s) => s.src) }`);
    assert.ok(seen.ok);
    assert.ok(seen.scripts.length > 0);
    const ls = spawnSync('sh', ['-c', `ls -A /proc/${host.pid()}/root${dist} | wc -l`], { encoding: 'utf8' });
    assert.equal(ls.stdout.trim(), '0', 'the host saw an empty web build folder');
    assert.deepEqual(await host.invoke('app_version'), { ok: true, value: '0.1.0' });
    assert.equal(await host.quitAndWait(), 0);
  });

  test('a forced file-server bind failure ends the start with 101 and the message on standard error', async () => {
    const src = join(world.dir, 'failbind.c');
    const lib = join(world.dir, 'failbind.so');
    writeFileSync(
      src,
      `#define _GNU_SOURCE\n#include <errno.h>\n#include <sys/socket.h>\n#include <netinet/in.h>\n#include <dlfcn.h>\n` +
        `int bind(int fd, const struct sockaddr *a, socklen_t l) {\n` +
        `  static int (*real)(int, const struct sockaddr *, socklen_t);\n` +
        `  if (!real) real = dlsym(RTLD_NEXT, "bind");\n` +
        `  if (a && a->sa_family == AF_INET) { errno = EADDRINUSE; return -1; }\n` +
        `  return real(fd, a, l);\n}\n`,
    );
    const cc = spawnSync('cc', ['-shared', '-fPIC', '-o', lib, src, '-ldl'], { encoding: 'utf8' });
    assert.equal(cc.status, 0, cc.stderr);
    rmSync(world.pidFile, { force: true });
    const r = await world.spawnHost({ env: { LD_PRELOAD: lib } });
    assert.equal(r.code, 101);
    assert.match(r.stderr, /无法启动文件服务器/);
    assert.equal(r.stdout, '');
  });
});
