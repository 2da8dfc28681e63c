// A seller's real double click (the X server's pointer, through xdotool) on paid buttons of the
// desktop host while the machine is loaded by a CPU burner beside it: each double click starts one
// run and charges the price the button showed (the balance before and after).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpus } from 'node:os';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { desktopScreenshots, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/** Busy processes beside the host for at most `seconds`; stopped by stop() before that. */
function cpuBurner(count, seconds) {
  const burners = Array.from({ length: count }, () =>
    spawn(process.execPath, ['-e', `const end = Date.now() + ${seconds * 1000}; while (Date.now() < end) {}`], { stdio: 'ignore' }),
  );
  return {
    stop() {
      for (const b of burners) if (b.exitCode === null) b.kill('SIGTERM');
    },
  };
}

describe('one click, one run, on a loaded machine', () => {
  const road = useHostRoad({ seller: 'oneclick', points: 50000, taskDelayMs: 300 });
  let host;
  let page;
  let burner;

  before(async () => {
    host = await road.startHost();
    page = hostPage(host);
    await page.signIn(road.user);
    await page.createShop(road.shopsDir, '双击店', { until: 'opened' });
    // Half the cores, at least two, for two minutes at most: enough to delay the second press.
    burner = cpuBurner(Math.max(2, Math.floor(cpus().length / 2)), 240);
  });
  after(() => burner?.stop());

  const xdo = (...args) => spawnSync('xdotool', args, { env: road.world.env, encoding: 'utf8' });

  /** The host window's place on the screen and the web view's offset inside it. */
  async function viewOrigin() {
    const ids = xdo('search', '--onlyvisible', '--pid', String(host.pid())).stdout.split('\n').filter(Boolean);
    let best = null;
    for (const id of ids) {
      const g = Object.fromEntries(
        xdo('getwindowgeometry', '--shell', id)
          .stdout.split('\n')
          .filter(Boolean)
          .map((l) => l.split('='))
          .map(([k, v]) => [k, Number(v)]),
      );
      if (!best || g.WIDTH * g.HEIGHT > best.WIDTH * best.HEIGHT) best = { id, ...g };
    }
    assert.ok(best, 'the host window');
    const inner = await host.run('return { width: window.innerWidth, height: window.innerHeight }');
    // The web view fills the window below anything the window draws above it.
    return { id: best.id, x: best.X + (best.WIDTH - inner.width), y: best.Y + (best.HEIGHT - inner.height) };
  }

  /** Double-clicks with the real pointer at the middle of the shown button whose label starts with `label`. */
  async function realDoubleClick(label) {
    const box = await host.run(
      `const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && !x.disabled && x.innerText.replace(/\\s/g, '').startsWith(arguments[0]));
       if (!b) throw new Error('no enabled button ' + arguments[0]);
       b.scrollIntoView({ block: 'center' });
       await new Promise((r) => setTimeout(r, 300));
       window.__presses = [];
       b.addEventListener('click', (e) => window.__presses.push(e.detail), { capture: true });
       const r = b.getBoundingClientRect();
       return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`,
      [label],
    );
    const origin = await viewOrigin();
    xdo('windowactivate', '--sync', origin.id);
    xdo('mousemove', '--sync', String(origin.x + box.x), String(origin.y + box.y));
    xdo('click', '--repeat', '2', '--delay', '80', '1');
    // The first press reaches the button; the second reaches it too unless the run has already
    // disabled it, however late the loaded machine hands it over.
    await waitFor(async () => (await host.run('return window.__presses.length')) >= 1, { timeout: 20000, what: 'a press at ' + label }).catch(async (e) => {
      await screenshot(`oneclick-${label}-missed.png`);
      const presses = await host.run('return window.__presses');
      throw new Error(`${e.message}: presses ${JSON.stringify(presses)} at ${JSON.stringify(box)} in a view at ${JSON.stringify(origin)}`);
    });
    await sleep(3000);
    return host.run('return window.__presses');
  }

  /** The balance settles once every task of the run has been charged (and a failed one refunded). */
  async function settledBalance() {
    let last = await road.balance();
    for (let same = 0; same < 3; ) {
      await sleep(1500);
      const now = await road.balance();
      same = now === last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  const PAGES = [
    {
      name: 'the model library',
      path: 'app://localhost/ecommerce/model-library',
      button: '生成模特',
      price: /（(\d+)珀币）/,
    },
    {
      name: 'free drawing',
      path: 'app://localhost/all-power-drawing',
      button: '提交绘图',
      price: /（(\d+)珀币）/,
      ready: async () => {
        await page.setText('textarea[aria-label="原始提示词"]', '一只青花瓷茶杯，白色背景');
      },
    },
  ];

  for (const p of PAGES) {
    test(`${p.name}: a double click runs once and charges the price shown`, async () => {
      await host.navigate(p.path);
      await page.waitText(p.button);
      await p.ready?.();
      await waitFor(async () => p.price.test((await page.buttonState(p.button))?.text ?? ''), { timeout: 30000, what: 'a price on ' + p.button });
      const price = shownPrice(await page.buttonText(p.button), p.price);
      assert.ok(price > 0, 'a known price');
      const before = await settledBalance();
      const presses = await realDoubleClick(p.button);
      // A double click: the first press counts 1, a second one that got through counts 2.
      assert.ok(presses[0] === 1 && presses.slice(1).every((d, i) => d === i + 2), 'the presses of one double click: ' + JSON.stringify(presses));
      await screenshot(`oneclick-${p.button}.png`);
      const after = await settledBalance();
      assert.equal(before - after, price, `charged ${before - after} for the ${price} shown`);
    });
  }
});
