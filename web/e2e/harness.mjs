// Shared end-to-end harness: starts the cloud stand-in (serving the web build, browser mode) and
// headless Chromium, offers account helpers, and stops everything at the end.
//
//   const stack = await startStack();
//   const user = await stack.registerUser();
//   const page = await stack.newPage();
//   await stack.signInUi(page, user);         // or: await stack.openSignedIn(page, user, '/projects')
//   ...
//   await stack.stop();
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PATIENCE } from './patience.mjs';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const CLOUD_BINARY = process.env.PRAVEN_CLOUD_BIN || join(process.env.PRAVEN_BUILD_DIR || join(ROOT, 'build'), 'cloud', 'praven-cloud');
export const WEB_DIST = process.env.PRAVEN_WEB_DIST || join(ROOT, 'web', 'dist');
export const CHROMIUM = process.env.PRAVEN_CHROMIUM || '/usr/bin/chromium';
export const ADMIN_PASSWORD = 'Admin-Test-Pass-1';

const LISTEN_LINE = /praven-cloud listening on (http:\/\/127\.0\.0\.1:(\d+))/;

/** Starts the stand-in on a free port; resolves when its "listening" line arrived. */
export async function startCloud({ taskDelayMs = 0, webRoot = WEB_DIST, dataDir, extraArgs = [], env = {} } = {}) {
  if (!existsSync(CLOUD_BINARY)) throw new Error(`cloud stand-in not built: ${CLOUD_BINARY}`);
  const ownDataDir = !dataDir;
  const dir = dataDir || mkdtempSync(join(tmpdir(), 'praven-cloud-e2e-'));
  const args = ['--port', '0', '--data-dir', dir, '--task-delay-ms', String(taskDelayMs), '--enable-test-control'];
  if (webRoot) args.push('--web-root', webRoot);
  args.push(...extraArgs);
  const proc = spawn(CLOUD_BINARY, args, {
    env: { ...process.env, PRAVEN_ADMIN_PASSWORD: ADMIN_PASSWORD, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  const baseUrl = await new Promise((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error('stand-in did not start in time:\n' + stderr)), 20000);
    proc.stderr.on('data', (chunk) => {
      stderr += chunk.toString();
      const m = LISTEN_LINE.exec(stderr);
      if (m) {
        clearTimeout(timer);
        resolveUrl(m[1]);
      }
    });
    proc.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`stand-in exited early (code ${code}):\n${stderr}`));
    });
  });
  const exited = new Promise((r) => proc.once('exit', r));
  return {
    proc,
    baseUrl,
    port: Number(new URL(baseUrl).port),
    dataDir: dir,
    stderr: () => stderr,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill('SIGTERM');
        const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
      if (ownDataDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/** Polls `fn` until it answers something truthy and answers that; a time-out names `what`. */
export async function waitUntil(what, fn, timeoutMs = 30000, stepMs = 250) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, stepMs));
  }
}

/** JSON request to the stand-in's REST API ("/auth/login" etc., relative to "/api/v1"). */
export async function apiRequest(baseUrl, method, path, { body, token } = {}) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = 'Bearer ' + token;
  const res = await fetch(baseUrl + '/api/v1' + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let data;
  try {
    data = text ? JSON.parse(text) : undefined;
  } catch {
    data = text;
  }
  return { status: res.status, ok: res.ok, data, headers: res.headers };
}

/**
 * Bundles a page helper module (a file in web/e2e) into one script for page.addInitScript or
 * page.addScriptTag; `name` is the global the module's exports appear under. With
 * PRAVEN_E2E_BUNDLES set (scripts/test sets it to a folder fresh for each run), one file of the
 * run builds each bundle and the others read it, instead of each file building its own.
 */
export async function bundlePage(file, name) {
  const dir = process.env.PRAVEN_E2E_BUNDLES;
  if (!dir) return buildBundle(file, name);
  mkdirSync(dir, { recursive: true });
  const path = join(dir, `${name}-${file}.js`);
  const lock = `${path}.building`;
  for (const end = Date.now() + 180_000; Date.now() < end; ) {
    if (existsSync(path)) return readFileSync(path, 'utf8');
    try {
      mkdirSync(lock);
    } catch {
      // Another file builds it: wait for its result (a failed build gives the lock back).
      await new Promise((done) => setTimeout(done, 200));
      continue;
    }
    try {
      const code = await buildBundle(file, name);
      writeFileSync(`${path}.tmp${process.pid}`, code);
      renameSync(`${path}.tmp${process.pid}`, path);
      return code;
    } finally {
      rmSync(lock, { recursive: true, force: true });
    }
  }
  throw new Error(`bundle ${file} not built within 180 s by another test file (lock ${lock})`);
}

async function buildBundle(file, name) {
  const { build } = await import('vite');
  const web = join(ROOT, 'web');
  const out = await build({
    configFile: false,
    root: web,
    logLevel: 'error',
    define: { 'process.env.NODE_ENV': '"production"' },
    esbuild: { jsx: 'automatic' },
    build: {
      write: false,
      minify: false,
      lib: { entry: join(web, 'e2e', file), formats: ['iife'], name, fileName: () => 'page.js' },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
  return outputs.find((c) => c.type === 'chunk').code;
}

let userCounter = 0;

export async function startStack(options = {}) {
  const cloud = await startCloud(options);
  let browser;
  try {
    browser = await launchBrowser();
  } catch (error) {
    await cloud.stop();
    throw error;
  }
  const contexts = [];
  const api = (method, path, opts) => apiRequest(cloud.baseUrl, method, path, opts);

  const stack = {
    cloud,
    browser,
    baseUrl: cloud.baseUrl,
    api,

    /** POST (default) or other method to a test-control endpoint under "/__control/". */
    async control(path, body, method = 'POST') {
      const res = await fetch(cloud.baseUrl + '/__control/' + path.replace(/^\//, ''), {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await res.text();
      if (!res.ok) throw new Error(`control ${path} answered ${res.status}: ${text}`);
      try {
        return text ? JSON.parse(text) : undefined;
      } catch {
        return text;
      }
    },

    /** Sets a fault of the stand-in: mode and its options (see cloud/README.md). */
    fault(mode, options = {}) {
      return stack.control('faults', { mode, ...options });
    },

    clearFaults() {
      return stack.control('faults', undefined, 'DELETE');
    },

    /** Registers a fresh user through the normal endpoint (the test-mode captcha is whitelisted). */
    async registerUser({ email, password = 'Secret-Pass-9', nickname } = {}) {
      userCounter += 1;
      const address = email || `user${process.pid}-${Date.now()}-${userCounter}@example.com`;
      const captcha = await api('GET', '/auth/captcha');
      if (captcha.status !== 200) throw new Error('captcha failed: ' + JSON.stringify(captcha.data));
      const body = { password, captcha_key: captcha.data.captcha_key, email: address };
      if (nickname) body.nickname = nickname;
      const res = await api('POST', '/auth/register', { body });
      if (!res.ok) throw new Error('register failed: ' + res.status + ' ' + JSON.stringify(res.data));
      return { username: address, email: address, password };
    },

    admin() {
      return { username: 'admin', password: ADMIN_PASSWORD };
    },

    /** Signs in through the API; answers the login body ({access_token, user, points, ...}). */
    async login(user) {
      const res = await api('POST', '/auth/login', { body: { username: user.username, password: user.password } });
      if (!res.ok) throw new Error('login failed: ' + res.status + ' ' + JSON.stringify(res.data));
      return res.data;
    },

    /** A new page in its own context; console errors and page errors are collected. */
    async newPage({ viewport = { width: 1440, height: 900 } } = {}) {
      const context = await browser.newContext({ viewport, locale: 'zh-CN' });
      contexts.push(context);
      context.setDefaultTimeout(30000 * PATIENCE);
      context.setDefaultNavigationTimeout(30000 * PATIENCE);
      const page = await context.newPage();
      page.consoleLines = [];
      page.pageErrors = [];
      page.on('console', (msg) => page.consoleLines.push(`${msg.type()}: ${msg.text()}`));
      page.on('pageerror', (err) => page.pageErrors.push(String(err)));
      return page;
    },

    /** Signs in through the sign-in page as a user would. */
    async signInUi(page, user, { path = '/login' } = {}) {
      await page.goto(cloud.baseUrl + path);
      await page.getByPlaceholder('请输入手机号或邮箱').fill(user.username);
      await page.getByPlaceholder('请输入密码').fill(user.password);
      await page.getByRole('button', { name: /登\s*录/ }).click();
    },

    /** Puts a session into the page's storage (no UI) and opens the path. */
    async openSignedIn(page, user, path = '/projects') {
      const answer = await stack.login(user);
      await page.goto(cloud.baseUrl + '/login');
      await page.evaluate(
        ({ token, userInfo }) => {
          localStorage.setItem('qz_token', token);
          localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
        },
        { token: answer.access_token, userInfo: answer.user },
      );
      await page.goto(cloud.baseUrl + path);
      return answer;
    },

    async stop() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close().catch(() => {});
      await cloud.stop();
    },
  };
  return stack;
}
