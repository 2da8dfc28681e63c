// Harness for end-to-end tests of the real desktop host (build/native/praven, the packaged web
// build) under Xvfb. Each "world" is a private user: its own HOME, XDG folders and session bus, so
// that the pid file, the website data and the single-instance name belong to the test alone.
// Pages are driven through WebKitWebDriver; the host is started through a small wrapper that
// records its exit code and standard error.
//
//   const world = await createWorld();
//   const host = await world.startHost();          // a WebDriver session on the host's window
//   await host.run('return 1 + 1');                // script run in the page (async, `done` given)
//   await host.invoke('app_version');              // {ok, value} | {ok: false, error}
//   const code = await host.quitAndWait();         // invoke quit_app, wait for the exit code
//   world.spawnHost() / world.dispose()
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PATIENCE } from './patience.mjs';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const HOST_BINARY = process.env.PRAVEN_HOST_BIN || join(process.env.PRAVEN_BUILD_DIR || join(ROOT, 'build'), 'native', 'praven');
export const PID_FILE_NAME = 'ambercove-praven.pid';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.once('error', rej);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

export async function waitFor(fn, { timeout = 15000, step = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout * PATIENCE;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(step);
  }
}

function startBus(env) {
  const proc = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return new Promise((res, rej) => {
    let out = '';
    const t = setTimeout(() => rej(new Error('dbus-daemon did not start')), 10000);
    proc.stdout.on('data', (c) => {
      out += c;
      const line = out.split('\n')[0];
      if (out.includes('\n') && line) {
        clearTimeout(t);
        res({ proc, address: line.trim() });
      }
    });
  });
}

export async function createWorld({ env: extraEnv = {} } = {}) {
  if (!existsSync(HOST_BINARY)) throw new Error(`desktop host not built: ${HOST_BINARY}`);
  const dir = mkdtempSync(join(tmpdir(), 'praven-host-e2e-'));
  const home = join(dir, 'home');
  const runtime = join(dir, 'run');
  for (const d of [home, runtime]) mkdirSync(d, { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    PRAVEN_AUTOMATION: '1',
    NO_AT_BRIDGE: '1',
    ...extraEnv,
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const bus = await startBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const procs = [];
  let runs = 0;

  const world = {
    dir,
    env,
    pidFile: join(runtime, PID_FILE_NAME),

    /** Starts the host directly (no driver); resolves {code, stderr} when it ends. */
    spawnHost({ env: more = {}, timeout = 30000 } = {}) {
      const p = spawn(HOST_BINARY, [], { env: { ...env, PRAVEN_AUTOMATION: '', ...more }, stdio: ['ignore', 'pipe', 'pipe'] });
      procs.push(p);
      let stdout = '';
      let stderr = '';
      p.stdout.on('data', (c) => (stdout += c));
      p.stderr.on('data', (c) => (stderr += c));
      const started = Date.now();
      return new Promise((res) => {
        const t = setTimeout(() => p.kill('SIGKILL'), timeout);
        p.on('exit', (code, signal) => {
          clearTimeout(t);
          res({ code, signal, stdout, stderr, pid: p.pid, ms: Date.now() - started });
        });
      });
    },

    /** Starts the host under WebKitWebDriver and opens a session on its window. */
    async startHost({ env: more = {}, hideDir } = {}) {
      const run = ++runs;
      const rcFile = join(dir, `rc-${run}`);
      const errFile = join(dir, `stderr-${run}`);
      const pidOut = join(dir, `pid-${run}`);
      const wrapper = join(dir, `praven-${run}.sh`);
      const exports = Object.entries(more)
        .map(([k, v]) => `export ${k}='${String(v).replace(/'/g, "'\\''")}'`)
        .join('\n');
      // hideDir: an empty folder is mounted over it in a private mount namespace, for the host only.
      const launch = hideDir
        ? `unshare -m --propagation private sh -c 'mount -t tmpfs none "${hideDir}" && exec "${HOST_BINARY}"'`
        : `"${HOST_BINARY}"`;
      writeFileSync(
        wrapper,
        `#!/bin/sh\n${exports}\n${launch} 2>"${errFile}" &\nchild=$!\necho $child > "${pidOut}"\n` +
          `trap 'kill -TERM $child 2>/dev/null' TERM INT\nwait $child\nrc=$?\necho $rc > "${rcFile}"\nexit $rc\n`,
      );
      chmodSync(wrapper, 0o755);
      const port = await freePort();
      const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
      procs.push(driver);
      const base = `http://127.0.0.1:${port}`;
      const call = async (method, path, body) => {
        const r = await fetch(base + path, {
          method,
          headers: { 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
        const j = await r.json();
        if (!r.ok) throw new Error(`${method} ${path}: ${j.value.error} ${j.value.message || ''}`);
        return j.value;
      };
      await waitFor(async () => fetch(base + '/status').then((r) => r.ok, () => false), { what: 'WebKitWebDriver' });
      const session = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: wrapper, args: [] } } },
      });
      const id = session.sessionId;
      const host = {
        id,
        call,
        rcFile,
        errFile,
        pid: () => Number(readFileSync(pidOut, 'utf8').trim()),
        /** Runs an async script body in the page; `done(value)` ends it. */
        async run(body, args = []) {
          const script = `const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done({ __error: String(e && e.message ? e.message : e) }));`;
          const v = await call('POST', `/session/${id}/execute/async`, { script, args });
          if (v && typeof v === 'object' && '__error' in v) throw new Error('page script failed: ' + v.__error);
          return v;
        },
        /** Calls a named command through the page's bridge. */
        invoke(command, args) {
          return host.run(
            `const H = window.__PRAVEN_HOST__;
             try {
               const v = await H.invoke(arguments[0], arguments[1]);
               if (v instanceof ArrayBuffer) return { ok: true, bytes: Array.from(new Uint8Array(v)) };
               return { ok: true, value: v };
             } catch (e) { return { ok: false, error: e }; }`,
            [command, args ?? {}],
          );
        },
        kit(facility, op, args) {
          return host.run(
            `try { return { ok: true, value: await window.__PRAVEN_HOST__.kit(arguments[0], arguments[1], arguments[2]) }; }
             catch (e) { return { ok: false, error: e }; }`,
            [facility, op, args ?? {}],
          );
        },
        url: () => call('GET', `/session/${id}/url`),
        navigate: (url) => call('POST', `/session/${id}/url`, { url }),
        exitCode: () => (existsSync(rcFile) ? Number(readFileSync(rcFile, 'utf8').trim()) : undefined),
        stderr: () => (existsSync(errFile) ? readFileSync(errFile, 'utf8') : ''),
        async waitExit(timeout = 15000) {
          await waitFor(() => host.exitCode() !== undefined, { timeout, what: 'the host to exit' });
          return host.exitCode();
        },
        /** Asks the page to quit the application and waits for the exit code. */
        async quitAndWait() {
          // The call may not settle before the process is gone.
          host.run('window.__PRAVEN_HOST__.invoke("quit_app").catch(() => {}); return true;').catch(() => {});
          const code = await host.waitExit();
          await host.close();
          return code;
        },
        async close() {
          await fetch(`${base}/session/${id}`, { method: 'DELETE' }).catch(() => {});
          driver.kill();
        },
      };
      return host;
    },

    dispose() {
      for (const p of procs) if (p.exitCode === null) p.kill('SIGKILL');
      bus.proc.kill();
      spawnSync('rm', ['-rf', dir]);
    },
  };
  return world;
}
