// A seller's real double click (the X server's pointer, through xdotool) on paid buttons of the
// desktop host while the machine is loaded by a CPU burner beside it: each double click starts one
// run, makes the tasks of one run and charges the price the button showed (the balance before
// and after), on every paid page's main buttons.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpus } from 'node:os';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { base64Of, desktopScreenshots, ffmpegPng, shownPrice, useHostRoad } from './host_road.mjs';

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
    // Half the cores, at least two, for six minutes at most: enough to delay the second press.
    burner = cpuBurner(Math.max(2, Math.floor(cpus().length / 2)), 360);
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

  /** A product-like photo: a white block on a coloured ground, made with ffmpeg. */
  const photo = (name, colour) => [name, base64Of(ffmpegPng(road.world.dir, name, { colour, size: '480x480', vf: 'drawbox=x=120:y=120:w=240:h=240:color=white@0.8:t=fill' }))];
  /** One photo picked into the picture grid `testId`, waited for until its tile shows. */
  const pickInto = async (testId, name, colour) => {
    await page.pickFiles(`[data-testid="${testId}"] input[type="file"]`, [photo(name, colour)]);
    await waitFor(async () => (await host.run('return document.querySelectorAll(arguments[0]).length', [`[data-testid="${testId}"] [data-testid="image-grid-tile"]`])) === 1, { timeout: 30000, what: 'the photo in ' + testId });
  };

  /** The ids of the seller's tasks the service holds (newest first). */
  const taskIds = async () => ((await road.api('GET', '/tasks/list?page=1&page_size=100', { token: await road.token() })).data.tasks ?? []).map((t) => Number(t.id));

  /** The labels a result card offers: its context menu (opened as a right click would) and its buttons. */
  async function cardLabels(card) {
    return host.run(
      `const card = document.querySelector(arguments[0]);
       if (!card) throw new Error('no card ' + arguments[0]);
       const r = card.getBoundingClientRect();
       card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.x + 10, clientY: r.y + 10, button: 2 }));
       await new Promise((ok) => setTimeout(ok, 800));
       const menus = [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-title-content')].map((e) => e.innerText.trim());
       const buttons = [...card.querySelectorAll('button')].map((b) => b.innerText.trim());
       return [...menus, ...buttons];`,
      [card],
    );
  }

  const BY_PRICE = /（(\d+)珀币）/;
  // Every paid page's main buttons, in the order a seller presses them (an analysis before the
  // run it feeds): the page, what it needs first, and per button the price on it and the tasks
  // one run makes.
  const PAGES = [
    { name: 'the model library', path: '/ecommerce/model-library', shown: '年龄段', buttons: [{ button: '生成模特', tasks: 2 }], card: { selector: '[data-testid="model-card"]', label: '重生成' } },
    {
      name: 'free drawing',
      path: '/all-power-drawing',
      shown: '提交绘图',
      ready: () => page.setText('textarea[aria-label="原始提示词"]', '一只青花瓷茶杯，白色背景'),
      buttons: [{ button: '提交绘图', tasks: 1 }],
    },
    {
      name: 'the buyer show',
      path: '/ecommerce/feature-image',
      shown: '生成结果',
      ready: () => pickInto('buyer-product-grid', 'buyer.png', 'purple'),
      buttons: [{ button: '分析商品', tasks: 1 }, { button: '生成买家秀', tasks: 2 }],
      card: { selector: '[data-testid="buyer-card"]', label: '重生成' },
    },
    {
      name: 'the white background',
      path: '/ecommerce/white-background',
      shown: '待处理商品图（0/12）',
      ready: () => pickInto('white-bg-sources', 'white.png', 'red'),
      buttons: [{ button: '生成白底图', tasks: 1 }],
      card: { selector: '[data-testid="white-bg-result"]', label: '重生成' },
    },
    {
      name: 'the main image',
      path: '/ecommerce/main-image',
      shown: '商品上下文',
      ready: async () => {
        await page.pick('[data-testid="product-file-input"]', ...photo('main.png', 'blue'));
        await page.waitText('商品图已载入', 30000);
      },
      buttons: [{ button: '一键分析', tasks: 1 }],
    },
    {
      name: 'try-on',
      path: '/ecommerce/model-tryon',
      shown: '展示方式',
      ready: async () => {
        await pickInto('tryon-products', 'dress.png', 'red');
        await pickInto('tryon-models', 'model.png', 'blue');
      },
      buttons: [{ button: '图片分析', tasks: 1 }, { button: '生成展示图', tasks: 1, price: /\/(\d+)珀币）/ }],
    },
    {
      name: 'fusion',
      path: '/ecommerce/change-bg',
      shown: '商品融合方案',
      ready: async () => {
        await pickInto('fusion-products', 'f1.png', 'green');
        await pickInto('fusion-backgrounds', 'f2.png', 'orange');
      },
      buttons: [{ button: '商品融合分析', tasks: 1 }, { button: '生成智能融图', tasks: 1 }],
      card: { selector: '[data-testid="fusion-slot"]', label: '重新生成' },
    },
    {
      name: 'the main poster',
      path: '/ecommerce/main-poster',
      shown: '主图海报方案',
      ready: () => pickInto('poster-product-grid', 'poster.png', 'blue'),
      buttons: [{ button: '创意分析', tasks: 1 }, { button: '生成主图海报', tasks: 3 }],
    },
    {
      name: 'image analysis',
      path: '/analysis/image',
      shown: '对话记录',
      ready: () => page.typeInto('[data-testid="analysis-prompt"]', '你好'),
      buttons: [{ button: '分析对话', tasks: 1 }],
    },
  ];

  for (const p of PAGES) {
    test(`${p.name}: a double click on each paid button runs once and charges the price shown`, async () => {
      const started = Date.now();
      await host.navigate('app://localhost' + p.path);
      await page.waitText(p.shown);
      await p.ready?.();
      let perTask = 0;
      for (const b of p.buttons) {
        const re = b.price ?? BY_PRICE;
        // the button is ready once its price is known and it can be pressed (an analysis done)
        await waitFor(async () => {
          const state = await page.buttonState(b.button);
          return state && !state.disabled && re.test(state.text);
        }, { timeout: 60000, what: 'a priced, enabled ' + b.button });
        const price = shownPrice(await page.buttonText(b.button), re);
        assert.ok(price > 0, 'a known price on ' + b.button);
        const before = await settledBalance();
        const known = new Set(await taskIds());
        const presses = await realDoubleClick(b.button);
        // A double click: the first press counts 1, a second one that got through counts 2.
        assert.ok(presses[0] === 1 && presses.slice(1).every((d, i) => d === i + 2), 'the presses of one double click: ' + JSON.stringify(presses));
        await screenshot(`oneclick-${b.button}.png`);
        const after = await settledBalance();
        const made = (await taskIds()).filter((id) => !known.has(id));
        assert.equal(made.length, b.tasks, `${b.button}: ${made.length} tasks for one run of ${b.tasks}`);
        assert.equal(before - after, price, `${b.button}: charged ${before - after} for the ${price} shown`);
        perTask = price / b.tasks;
      }
      if (p.card) {
        // a card's regeneration is one task of the run: its price is what one task was charged
        const labels = await cardLabels(p.card.selector);
        await screenshot(`oneclick-${p.card.label}-${p.path.split('/').pop()}.png`);
        assert.ok(labels.includes(`${p.card.label}（${perTask} 珀币）`), `${p.card.label} priced ${perTask}: ${JSON.stringify(labels)}`);
      }
      console.log(`[oneclick] ${p.name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
    });
  }
});
