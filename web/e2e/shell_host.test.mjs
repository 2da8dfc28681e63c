// The sign-in inside the real desktop host under Xvfb, against the stand-in: the frame, the
// Chinese texts, the status badge, and the session kept across a restart of the host.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createWorld, sleep, waitFor } from './host_harness.mjs';
import { apiRequest, startCloud } from './harness.mjs';
import { desktopScreenshots } from './host_road.mjs';

const screenshot = desktopScreenshots({ settleMs: 500 });

async function element(host, css) {
  const found = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: css });
  return Object.values(found)[0];
}

async function type(host, css, text) {
  const id = await element(host, css);
  await host.call('POST', `/session/${host.id}/element/${id}/value`, { text });
}

async function click(host, css) {
  const id = await element(host, css);
  await host.call('POST', `/session/${host.id}/element/${id}/click`, {});
}

const pathOf = (host) => host.run('return window.location.pathname');

async function chipReads(host, expected) {
  let chip = '';
  await waitFor(async () => (chip = await host.run('return document.querySelector("[data-testid=system-status-chip]")?.innerText ?? ""')).includes(expected), {
    timeout: 30000,
    what: `the status chip reading ${expected}`,
  }).catch((e) => {
    throw new Error(`${e.message} (it reads "${chip}")`);
  });
}
const bodyText = (host) => host.run('return document.body.innerText');

describe('sign-in inside the desktop host', () => {
  let cloud;
  let world;
  let host;
  let user;

  before(async () => {
    cloud = await startCloud({ webRoot: null });
    const captcha = await apiRequest(cloud.baseUrl, 'GET', '/auth/captcha');
    user = { username: `host${Date.now()}@example.com`, password: 'Host-Pass-77' };
    const reg = await apiRequest(cloud.baseUrl, 'POST', '/auth/register', {
      body: { password: user.password, captcha_key: captcha.data.captcha_key, email: user.username, nickname: '桌面用户' },
    });
    assert.ok(reg.ok, JSON.stringify(reg.data));
    world = await createWorld({ env: { PRAVEN_API_BASE: cloud.baseUrl } });
  });

  after(async () => {
    await host?.close().catch(() => {});
    world?.dispose();
    await cloud?.stop();
  });

  it('signs in from the packaged page and lands on the shop list', async () => {
    host = await world.startHost();
    await waitFor(() => host.run('return document.readyState === "complete" && !!document.querySelector(".ant-layout-header")'), {
      what: 'the frame',
    });
    // The start page's address is the interface root, which is the shop list.
    await waitFor(async () => (await pathOf(host)) === '/projects', { what: '/projects' });
    await host.run('window.history.pushState(null, "", "/login"); window.dispatchEvent(new PopStateEvent("popstate")); return true;');
    await waitFor(() => host.run('return !!document.querySelector("#username")'), { what: 'the sign-in form' });
    await sleep(1500);
    await screenshot('shell-host-login.png');

    await type(host, '#username', user.username);
    await type(host, '#password', user.password);
    await click(host, 'button[type=submit]');
    await waitFor(async () => (await bodyText(host)).includes('登录成功'), { what: 'the sign-in toast' });
    await waitFor(async () => (await pathOf(host)) === '/projects' && (await bodyText(host)).includes('桌面用户'), {
      what: 'signed in on /projects',
    });
    const text = await bodyText(host);
    for (const expected of ['琥珀湾图创', '店铺列表']) assert.ok(text.includes(expected), expected);
    // Signed in, the chip reads the service's status once: every part runs, so no warning.
    await chipReads(host, '系统正常');
    const token = await host.run('return localStorage.getItem("qz_token")');
    assert.ok(token);
    await screenshot('shell-host-signed-in.png');

    // The badge asks the service through the host's service address.
    await click(host, '[data-testid=system-status-chip]');
    await waitFor(async () => (await bodyText(host)).includes('任务模式:'), { what: 'the status dialog' });
    assert.ok(!(await bodyText(host)).includes('重启后台'), 'no administrator actions for a user');
    await screenshot('shell-host-status.png');
    assert.equal(await host.quitAndWait(), 0);
    host = undefined;
  });

  it('is still signed in after the host restarts; a close request asks how to close', async () => {
    host = await world.startHost();
    await waitFor(async () => (await pathOf(host)) === '/projects' && (await bodyText(host)).includes('桌面用户'), {
      what: 'the kept session',
    });
    assert.ok(await host.run('return localStorage.getItem("qz_token")'));
    await chipReads(host, '系统正常');

    // What the host sends when the window's close button is pressed.
    const requestClose = () => host.run('window.__PRAVEN_HOST__._deliver("praven://close-requested", null); return true;');
    const pressButton = (label) =>
      host.run(
        `const b = [...document.querySelectorAll('.ant-modal button')].find((x) => x.textContent.replace(/\\s/g, '') === arguments[0]);
         if (!b) throw new Error('no button ' + arguments[0]); b.click(); return true;`,
        [label],
      );
    const dialogOpen = () => host.run('return [...document.querySelectorAll(".ant-modal-title")].some((t) => t.textContent === "关闭琥珀湾图创" && t.offsetParent !== null)');

    await requestClose();
    await waitFor(dialogOpen, { what: 'the close dialog' });
    assert.ok((await bodyText(host)).includes('请选择关闭方式：'));
    await screenshot('shell-host-close-dialog.png');
    await pressButton('取消');
    await waitFor(async () => !(await dialogOpen()), { what: 'the dialog to close' });
    assert.equal(host.exitCode(), undefined, 'still running after cancel');

    await requestClose();
    await waitFor(dialogOpen, { what: 'the close dialog again' });
    // The process may be gone before the script's answer arrives.
    pressButton('退出程序').catch(() => {});
    assert.equal(await host.waitExit(), 0);
    await host.close();
    host = undefined;
  });
});
