// The one-click road the oneclick_*_host files share: a seller's real double click (the X
// server's pointer, through xdotool) on every paid button of the desktop host while a CPU burner
// loads the machine. Each double click must start one run, make the tasks of one run and charge
// the price the button showed; over the whole road the prices shown add up to what the service
// charged (its points log for this seller) and to the balance change, and every paid picture is
// one file in the shop folder, written where its save plan says, none twice, none missing.
//
//   oneClickRoad('the seller pages', PAGES.slice(0, 5), { seller: 'oneclick' });   // at top level
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { basename, join, relative } from 'node:path';
import { sleep, waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { base64Of, desktopScreenshots, ffmpegPng, shownPrice, useHostRoad } from './host_road.mjs';

const screenshot = desktopScreenshots();

/**
 * `cores` cores' worth of busy processes beside the host for at most `seconds`; stopped by stop()
 * before that. A fraction of a core is a process busy that share of each 100 ms.
 */
function cpuBurner(cores, seconds) {
  const shares = [];
  for (let left = cores; left > 0; left -= 1) shares.push(Math.min(1, left));
  const burners = shares.map((share) =>
    spawn(
      process.execPath,
      [
        '-e',
        `const end = Date.now() + ${seconds * 1000}, busy = ${Math.round(share * 100)};
         const slice = () => { const t = Date.now(); while (Date.now() - t < busy) {} if (Date.now() < end) setTimeout(slice, 100 - busy); };
         slice();`,
      ],
      { stdio: 'ignore' },
    ),
  );
  return {
    stop() {
      for (const b of burners) if (b.exitCode === null) b.kill('SIGTERM');
    },
  };
}

/** Every file under `dir` (relative paths), set and video manifests left out. */
function filesUnder(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of existsSync(d) ? readdirSync(d) : []) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else if (!name.endsWith('.json')) out.push(relative(dir, p));
    }
  };
  walk(dir);
  return out.sort();
}

const IMAGE = /\.(png|jpe?g|webp)(\?|$)/i;
/** The pictures a finished task of the service holds (addresses and inline results). */
const picturesOf = (task) =>
  (task.resultLocalPaths ?? []).filter((p) => typeof p === 'string' && IMAGE.test(p)).length + (task.resultBase64 ?? []).filter(Boolean).length;

export const BY_PRICE = /（(\d+(?:\.\d+)?)珀币）/;

// In the page: the shown, enabled button (or item of an open menu; only those with `inMenu`; or
// only the buttons inside `within`, a selector) whose label, blanks taken out, starts with the text given.
const PRESSABLE = `const pressable = (label, inMenu, within) =>
  [...document.querySelectorAll(within ? within + ' button' : inMenu ? '.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item' : 'button, .ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].find(
    (x) => x.offsetParent !== null && !x.disabled && !x.classList.contains('ant-dropdown-menu-item-disabled') && x.innerText.replace(/\\s/g, '').startsWith(label),
  );`;

/**
 * The road over `pages` (rows of the table below) in one host for one seller: one test per page,
 * then the sums over all of them.
 */
export function oneClickRoad(title, pages, { seller, points = 50000 }) {
  describe(title, () => {
    const road = useHostRoad({ seller, points, taskDelayMs: 300 });
    let host;
    let page;
    let burner;
    let shopRoot;
    let startBalance;
    let settled;
    /** Per pressed button: its label, the price shown, the balance change and its tasks. */
    const runs = [];

    before(async () => {
      host = await road.startHost();
      page = hostPage(host);
      await page.signIn(road.user);
      shopRoot = await page.createShop(road.shopsDir, '双击店', { until: 'opened' });
      startBalance = await road.balance();
      // A quarter of the cores this process may run on, for half an hour at most: with the other
      // half of the road beside it (the test run starts the two together), half the machine is
      // burnt besides what the two hosts need, enough to delay the second press.
      burner = cpuBurner(availableParallelism() / 4, 1800);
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

    /**
     * Double-clicks with the real pointer at the middle of the shown button whose label starts
     * with `label`; presses() answers the clicks the button has heard since (their `detail`).
     */
    async function realDoubleClick(label, menu, within) {
      // A click the layout moved away from the button reaches nothing (no press is heard, so
      // nothing ran): it is given again, at most twice.
      for (let attempt = 1; ; attempt++) {
        if (menu) await openMenu(menu, label);
        // a re-render of the page may close the menu before it is aimed at: it is opened again
        const box = await aim(label, !!menu, within).catch((e) => {
          if (!menu || attempt === 3) throw e;
          return null;
        });
        if (!box) continue;
        const origin = await viewOrigin();
        xdo('windowactivate', '--sync', origin.id);
        xdo('mousemove', '--sync', String(origin.x + box.x), String(origin.y + box.y));
        xdo('click', '--repeat', '2', '--delay', '80', '1');
        // The first press reaches the button; the second reaches it too unless the run has already
        // disabled it, however late the loaded machine hands it over.
        const heard = await waitFor(async () => (await presses()).length >= 1, { timeout: 8000, what: 'a press at ' + label }).catch(() => false);
        if (heard) return;
        await screenshot(`oneclick-${label}-missed-${attempt}.png`);
        if (attempt === 3) throw new Error(`no press reached ${label}: presses ${JSON.stringify(await presses())} at ${JSON.stringify(box)} in a view at ${JSON.stringify(origin)}`);
      }
    }

    /**
     * Scrolls the shown, enabled button whose label starts with `label` into view (an item of the
     * open menu stays where the menu put it) and answers its middle; its presses are heard from now on.
     */
    async function aim(label, inMenu = false, within = null) {
      return host.run(
        `${PRESSABLE}
         const b = pressable(arguments[0], false, arguments[2]);
         if (!b) throw new Error('no enabled button ' + arguments[0]);
         if (!arguments[1]) b.scrollIntoView({ block: 'center' });
         await new Promise((r) => setTimeout(r, 300));
         window.__presses = [];
         window.__pressed = arguments[0];
         // Heard on the document: a re-render may put a new element in the button's place
         // between this look and the press.
         if (!window.__pressesHeard) {
           window.__pressesHeard = true;
           document.addEventListener('click', (e) => {
             const hit = e.target instanceof Element ? e.target.closest('button, .ant-dropdown-menu-item') : null;
             if (hit && hit.innerText.replace(/\\s/g, '').startsWith(window.__pressed)) window.__presses.push(e.detail);
           }, { capture: true });
         }
         // the place where the pointer would hit the button, once the layout has stopped moving
         const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
         let last = '';
         let seen = null;
         for (let i = 0; i < 20; i++) {
           await frame();
           const r = b.getBoundingClientRect();
           const at = { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
           const hit = document.elementFromPoint(at.x, at.y);
           if (JSON.stringify(at) === last && hit && b.contains(hit)) return at;
           last = JSON.stringify(at);
           seen = { at, hit: hit ? hit.tagName + (hit.dataset.testid ? '[' + hit.dataset.testid + ']' : '') + '.' + String(hit.className).slice(0, 80) + ' ' + (hit.innerText || '').slice(0, 40) : null };
         }
         // what the pointer would hit instead, for the one who reads the failure
         throw new Error('the button ' + arguments[0] + ' is covered or moving: ' + JSON.stringify(seen));`,
        [label, inMenu, within],
      );
    }

    /** Opens the context menu of the first `card` (scrolled into view) unless its item `label` already shows. */
    async function openMenu(card, label) {
      await host.run(
        `${PRESSABLE}
         if (pressable(arguments[1], true)) return true;
         const card = document.querySelector(arguments[0]);
         if (!card) throw new Error('no card ' + arguments[0]);
         card.scrollIntoView({ block: 'center' });
         await new Promise((r) => setTimeout(r, 300));
         const r = card.getBoundingClientRect();
         card.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 3, button: 2 }));
         return true;`,
        [card, label],
      );
      await waitFor(() => host.run(`${PRESSABLE} return !!pressable(arguments[0], true)`, [label]), { timeout: 10000, what: `the item ${label} of the menu of ${card}` });
    }

    /**
     * Text and state of the button (or, with `menu`, the item of that card's menu; with `within`,
     * the button inside that place) whose label starts with `label`.
     */
    async function pressState(label, menu, within) {
      if (within) return host.run(`${PRESSABLE} const b = pressable(arguments[0], false, arguments[1]); return b ? { text: b.innerText.replace(/\\s/g, ''), disabled: b.disabled } : null;`, [label, within]);
      if (!menu) return page.buttonState(label);
      await openMenu(menu, label);
      return host.run(`${PRESSABLE} const b = pressable(arguments[0], true); return b ? { text: b.innerText.replace(/\\s/g, ''), disabled: false } : null;`, [label]);
    }
    const presses = () => host.run('return window.__presses');

    /**
     * The balance settles once every task of the run has been charged (and a failed one
     * refunded): four reads a second apart alike.
     */
    async function settledBalance() {
      let last = await road.balance();
      for (let same = 0; same < 4; ) {
        await sleep(1000);
        const now = await road.balance();
        same = now === last ? same + 1 : 0;
        last = now;
      }
      return last;
    }

    /** A product-like photo: a white block on a coloured ground, made with ffmpeg. */
    const photo = (name, colour, size = '480x480') => [
      name,
      base64Of(ffmpegPng(road.world.dir, name, { colour, size, vf: 'drawbox=x=iw/4:y=ih/4:w=iw/2:h=ih/2:color=white@0.8:t=fill' })),
    ];
    /** One photo picked into the picture grid `testId`, waited for until its tile shows. */
    const pickInto = async (testId, name, colour) => {
      await page.pickFiles(`[data-testid="${testId}"] input[type="file"]`, [photo(name, colour)]);
      await waitFor(async () => (await host.run('return document.querySelectorAll(arguments[0]).length', [`[data-testid="${testId}"] [data-testid="image-grid-tile"]`])) === 1, {
        timeout: 30000,
        what: 'the photo in ' + testId,
      });
    };
    /** One photo handed to the picker `selector`, waited for until `shown` (a selector) is there. */
    const pickShown = async (selector, shown, name, colour, size) => {
      await page.pickFiles(selector, [photo(name, colour, size)]);
      await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [shown]), { timeout: 30000, what: 'the photo shown at ' + shown });
    };
    /** Opens the context menu of the first `card` and chooses its (free) item `label`. */
    const chooseFromMenu = async (card, label) => {
      await openMenu(card, label);
      await host.run(`${PRESSABLE} pressable(arguments[0], true).click(); return true;`, [label]);
    };
    const ctx = () => ({ host, page, road, pickInto, pickShown, photo, chooseFromMenu });

    /** The seller's tasks the service holds (newest first). */
    const serviceTasks = async () => (await road.api('GET', '/tasks/list?page=1&page_size=200', { token: await road.token() })).data.tasks ?? [];

    /** The service's points log for this seller: every charge and refund, newest first. */
    const pointsLog = async () => (await road.api('GET', '/usage/billing-records?limit=500', { token: await road.token() })).data.records ?? [];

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
         document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
         return [...menus, ...buttons];`,
        [card],
      );
    }

    /** The host's task records of `ids`: its save plan and how far the saver got. */
    const hostRecords = (ids) =>
      host.run(
        `const ids = arguments[0];
         const list = JSON.parse(localStorage.getItem('qz_running_tasks') || '[]');
         return ids.map((id) => {
           const t = list.find((x) => String(x.id) === String(id));
           const plan = t?.savePlan;
           // the name the plan fixed at the click, where it fixed one
           const named = plan?.name?.numbered ? {} : { stem: plan?.name?.fileName ?? plan?.video?.fileName ?? plan?.fileName };
           return t ? { id, kind: plan?.kind ?? null, works: !!plan?.works, named, state: t.save?.state ?? null, reason: t.save?.reason ?? null, paths: t.save?.paths ?? [] } : { id, missing: true };
         });`,
        [ids],
      );

    /**
     * Waits until every picture task of the run is saved by its plan, then checks the shop folder
     * gained exactly the files the plans wrote: one per picture (and one per works copy).
     */
    async function savedFiles(button, made, filesBefore, saves) {
      const tasks = (await serviceTasks()).filter((t) => made.includes(Number(t.id)));
      const pictured = tasks.filter((t) => t.status === 'success' && picturesOf(t) > 0);
      let records = [];
      if (saves && pictured.length) {
        await waitFor(
          async () => {
            records = await hostRecords(pictured.map((t) => t.id));
            return records.every((r) => r.state === 'saved');
          },
          { timeout: 60000, step: 500, what: `the ${pictured.length} picture tasks of ${button} saved` },
        ).catch((e) => {
          throw new Error(`${e.message}: ${JSON.stringify(records)}`);
        });
      }
      await sleep(1500); // a second copy, were one written, would land now
      const added = filesUnder(shopRoot).filter((f) => !filesBefore.includes(f));
      const want = [];
      for (const t of pictured) {
        const r = records.find((x) => String(x.id) === String(t.id));
        if (!saves) continue;
        const copies = r.kind === 'worksCopy' ? 1 : r.works ? 2 : 1;
        assert.equal(r.paths.filter(Boolean).length, picturesOf(t) * copies, `${button}: task ${t.id} wrote ${JSON.stringify(r.paths)} for ${picturesOf(t)} pictures`);
        const stem = (f) => basename(f).replace(/\.[^.]+$/, '');
        const first = r.paths[0] ?? '';
        // the plan's name, or (a regenerated card whose first picture holds that name) the first
        // free one after it, as a save never overwrites a picture
        const named = stem(r.named.stem ?? '').replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        if (r.named.stem) assert.match(stem(first), new RegExp(`^${named}(-\\d{3,4})?$`), `${button}: task ${t.id} saved under the name of its plan`);
        for (const p of r.paths) want.push(relative(shopRoot, p));
      }
      assert.equal(new Set(want).size, want.length, `${button}: no file written twice: ${want.join(', ')}`);
      assert.deepEqual(added.filter((f) => IMAGE.test(f)).sort(), want.filter((f) => IMAGE.test(f)).sort(), `${button}: the pictures in the shop folder are the ones the plans wrote`);
      return { pictures: pictured.reduce((n, t) => n + picturesOf(t), 0), files: want.length };
    }

    /** The run a menu item's dialog is to start, and the price the item showed for it. */
    let promised;
    /** The tasks of the last run the service failed on purpose (a retry runs them again). */
    let lastFailed = [];
    /** How many of `selector` show. */
    const shownCount = (selector) => host.run('return [...document.querySelectorAll(arguments[0])].filter((e) => e.offsetParent !== null).length', [selector]);

    for (const p of pages) {
      test(`${p.name}: a double click on each paid button runs once and charges the price shown`, async () => {
        const started = Date.now();
        promised = undefined; // a dialog a page before left open promises nothing here
        await host.navigate('app://localhost' + p.path);
        await page.waitText(p.shown, 60000);
        await p.ready?.(ctx());
        let perTask = 0;
        for (const b of p.buttons) {
          const re = b.price ?? BY_PRICE;
          await b.before?.(ctx());
          // the button is ready once its price is known and it can be pressed (an analysis done);
          // the price is read off that same look (a re-render may close a menu right after it)
          let ready;
          await waitFor(
            async () => {
              const state = await pressState(b.button, b.menu, b.within);
              if (state && !state.disabled && re.test(state.text)) ready = state;
              return !!ready;
            },
            { timeout: 60000, what: 'a priced, enabled ' + b.button },
          ).catch(async (e) => {
            await screenshot(`oneclick-${b.button}-not-ready.png`);
            throw new Error(`${e.message}: ${JSON.stringify(await pressState(b.button, b.menu, b.within).catch((x) => x.message))}`);
          });
          const price = shownPrice(ready.text, re);
          assert.ok(price > 0, 'a known price on ' + b.button);
          // the run a menu item announced is charged at the price the item showed
          if (promised) assert.equal(price, promised.price, `${b.button} shows ${price} where ${promised.item} showed ${promised.price}`);
          promised = undefined;
          const tasks = typeof b.tasks === 'function' ? await b.tasks(ctx()) : b.tasks;
          // nothing charges between two runs: the last run's settled balance is this one's start
          const before = settled ?? (await settledBalance());
          const known = new Set((await serviceTasks()).map((t) => Number(t.id)));
          const filesBefore = filesUnder(shopRoot);
          const logMark = Math.max(0, ...(await pointsLog()).map((r) => Number(r.id)));
          settled = undefined; // a run that breaks off leaves the next one to read the balance afresh
          // the service fails the run's next task (and gives its points back)
          if (b.fails) assert.ok((await road.control('faults', { mode: 'fail-task' })).ok, 'the stand-in set to fail the next task');
          await realDoubleClick(b.button, b.menu, b.within);
          await screenshot(`oneclick-${p.path.split('/').pop()}-${b.name ?? b.button}.png`);
          // seconds pass before the balance settles: a late second press, and the run it would
          // start, are in by then
          if (b.opens) await waitFor(() => shownCount(b.opens), { timeout: 30000, what: `the dialog ${b.opens} of ${b.button}` });
          const after = await settledBalance();
          // the first press closed the card's menu, and the second one opened nothing again
          if (b.menu) assert.equal(await shownCount('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu'), 0, `${b.button}: the card's menu closed after the first press`);
          // the second press, let through by the closing menu or dialog, opened no preview behind it
          if (b.opensNothing) assert.equal(await shownCount('.ant-modal-wrap .ant-modal'), 0, `${b.button}: no dialog open after the run`);
          const heard = await presses();
          // A double click: the first press counts 1, a second one that got through counts 2.
          assert.ok(heard[0] === 1 && heard.slice(1).every((d, i) => d === i + 2), 'the presses of one double click: ' + JSON.stringify(heard));
          settled = after;
          // a retry runs the failed tasks again under their own ids: those are the run's tasks
          const made = b.retries
            ? await waitFor(
                async () => {
                  const again = (await serviceTasks()).filter((t) => lastFailed.includes(Number(t.id)));
                  return again.every((t) => t.status === 'success') && again;
                },
                { timeout: 60000, what: `the tasks ${lastFailed} run again by ${b.button}` },
              )
            : (await serviceTasks()).filter((t) => !known.has(Number(t.id)));
          if (b.opens) {
            // the item opens its dialog, once, and charges nothing; the dialog's button runs
            assert.equal(await shownCount(b.opens), 1, `${b.button}: one dialog ${b.opens}`);
            assert.deepEqual(made.map((t) => t.id), [], `${b.button}: no task before its dialog's button is pressed`);
            assert.equal(before - after, 0, `${b.button}: nothing charged before its dialog's button is pressed`);
            promised = { item: b.button, price };
            runs.push({ page: p.name, button: b.name ?? b.button, shown: 0, charged: 0, tasks: [], pictures: 0, files: 0 });
            console.log(`[oneclick] ${p.name} ${b.name ?? b.button}: shown ${price}, one dialog, nothing charged`);
            continue;
          }
          if (made.length !== tasks) {
            const told = await host.run('return [...document.querySelectorAll(".ant-message-notice, .ant-notification-notice")].map((e) => e.innerText.trim())').catch(() => []);
            assert.fail(`${b.button}: ${made.length} tasks for one run of ${tasks}; the page says ${JSON.stringify(told)}`);
          }
          if (b.fails) {
            // charged as shown when it was submitted, and all of it given back once it failed
            await waitFor(async () => (await serviceTasks()).filter((t) => made.some((m) => m.id === t.id)).every((t) => t.status === 'failed' && t.refunded), {
              timeout: 30000,
              what: `the tasks of ${b.button} failed and refunded`,
            });
            const log = (await pointsLog()).filter((r) => Number(r.id) > logMark);
            const cost = log.reduce((n, r) => n + Number(r.pointsCost ?? 0), 0);
            const refunded = log.reduce((n, r) => n + Number(r.pointsRefunded ?? 0), 0);
            assert.deepEqual({ cost, refunded, change: before - after }, { cost: price, refunded: price, change: 0 }, `${b.button}: charged the ${price} shown and refunded it`);
            runs.push({ page: p.name, button: b.name ?? b.button, shown: price, charged: 0, refunded: price, tasks: made.map((t) => Number(t.id)), pictures: 0, files: 0 });
            lastFailed = made.map((t) => Number(t.id));
            console.log(`[oneclick] ${p.name} ${b.name ?? b.button}: shown ${price}, failed, ${price} refunded, ${made.length} tasks`);
            continue;
          }
          assert.equal(before - after, price, `${b.button}: charged ${before - after} for the ${price} shown`);
          // what the service's points log charged for the run, refunds taken off, and what its
          // task records say the run's tasks cost (a prompt expansion is charged with no task)
          const logged = (await pointsLog()).filter((r) => Number(r.id) > logMark).reduce((n, r) => n + Number(r.pointsCost ?? 0) - Number(r.pointsRefunded ?? 0), 0);
          assert.equal(logged, price, `${b.button}: the points log charges ${logged} for the ${price} shown`);
          if (made.length) {
            const recorded = made.reduce((n, t) => n + (t.refunded ? 0 : Number(t.pointsConsumed ?? 0)), 0);
            assert.equal(recorded, price, `${b.button}: the task records charge ${recorded} for the ${price} shown`);
          }
          const ids = made.map((t) => Number(t.id));
          const saved = await savedFiles(b.button, ids, filesBefore, p.saves !== false);
          runs.push({ page: p.name, button: b.name ?? b.button, shown: price, charged: before - after, tasks: ids, ...saved });
          console.log(`[oneclick] ${p.name} ${b.name ?? b.button}: shown ${price}, charged ${before - after}, ${ids.length} tasks, ${saved.pictures} pictures, ${saved.files} files`);
          if (tasks) perTask = price / tasks;
          await b.after?.(ctx());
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

    test('over the whole road: the prices shown add up to what was charged and to the balance change, one file per paid picture', async () => {
      assert.equal(runs.length, pages.reduce((n, p) => n + p.buttons.length, 0), 'every paid button was run: ' + runs.map((r) => r.button).join(', '));
      const shown = runs.reduce((n, r) => n + r.shown, 0);
      // what the service gave back for the runs it failed on purpose
      const refunded = runs.reduce((n, r) => n + (r.refunded ?? 0), 0);
      const balanceChange = startBalance - (await road.balance());
      // the service's points log for this seller: every charge and every refund of the road
      const log = await pointsLog();
      const charged = log.reduce((n, r) => n + Number(r.pointsCost ?? 0) - Number(r.pointsRefunded ?? 0), 0);
      const logged = new Set(log.filter((r) => r.taskId !== null).map((r) => Number(r.taskId)));
      const ran = runs.flatMap((r) => r.tasks);
      console.log(`[oneclick] ${runs.length} buttons, ${ran.length} tasks: shown ${shown}, refunded ${refunded}, charged ${charged}, balance down ${balanceChange}; ${runs.reduce((n, r) => n + r.pictures, 0)} pictures, ${runs.reduce((n, r) => n + r.files, 0)} files`);
      assert.equal(charged, shown - refunded, 'the points log charges what the buttons showed, less the failed runs given back');
      assert.equal(balanceChange, shown - refunded, 'the balance fell by what the buttons showed, less the failed runs given back');
      assert.ok(ran.every((id) => logged.has(id)) && logged.size === new Set(ran).size, `the log's tasks are the road's: ${[...logged]} / ${ran}`);
    });
  });
}

/**
 * A run of the post-processing page in `mode`: the mode chosen, the picture given again (a
 * submit empties the form's address) and the mode's fields filled in by their labels.
 */
const postMode = (mode, fields = {}) => ({
  button: '开始处理',
  name: mode,
  tasks: 1,
  before: async ({ page, photo, host }) => {
    await page.clickButton(mode, { exact: true });
    await page.pick('[data-testid="post-process-file"]', ...photo(`post-${mode}.png`, 'green'));
    await waitFor(async () => (await host.run('return document.querySelector(\'input[aria-label="图片URL"]\').value')).length > 0, { timeout: 30000, what: 'the picture in the form' });
    for (const [label, value] of Object.entries(fields)) await page.setText(`[aria-label="${label}"]`, value);
    await sleep(1500); // the mode's estimate replaces the last one
    await waitFor(async () => BY_PRICE.test((await page.buttonState('开始处理')).text), { what: 'the price of ' + mode });
  },
});
/**
 * Waits for the picture in the (first) inpaint editor, paints a stroke of the mask brush across
 * the picture's middle (the mask also covers the ground beside a tall picture, where nothing
 * paints), checks the mask holds it, and writes the prompt.
 */
async function maskAndPrompt({ host, page }) {
  await waitFor(() => host.run('const i = document.querySelector(\'[data-testid="inpaint-image"]\'); return !!i && i.complete && i.naturalWidth > 0'), { timeout: 30000, what: 'the picture in the editor' });
  await host.run('document.querySelector(\'[data-testid="inpaint-mask"]\').scrollIntoView({ block: "center" }); return true;');
  await sleep(500);
  const box = await host.run('const r = document.querySelector(\'[data-testid="inpaint-image"]\').getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height };');
  const at = (f) => ({ type: 'pointerMove', duration: 50, x: Math.round(box.x + box.w * f), y: Math.round(box.y + box.h * f), origin: 'viewport' });
  await host.call('POST', `/session/${host.id}/actions`, {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [at(0.35), { type: 'pointerDown', button: 0 }, at(0.5), at(0.65), { type: 'pointerUp', button: 0 }] }],
  });
  await host.call('DELETE', `/session/${host.id}/actions`);
  const painted = await host.run(`const c = document.querySelector('[data-testid="inpaint-mask"]');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
    return false;`);
  assert.ok(painted, 'the mask holds the stroke painted across the picture ' + JSON.stringify(box));
  await page.typeInto('textarea[placeholder="输入局部重绘的提示词..."]', '蓝色 花朵');
}
/** The first picture tile of the gallery panel. */
const GALLERY_TILE = '[data-testid="gallery-tile"]';
/** Closes every open dialog with its close button, and waits until none shows. */
async function closeDialogs(host) {
  await host.run('for (const x of document.querySelectorAll(".ant-modal-wrap .ant-modal-close")) if (x.offsetParent !== null) x.click(); return true;');
  await waitFor(() => host.run('return ![...document.querySelectorAll(".ant-modal-wrap")].some((w) => getComputedStyle(w).display !== "none")'), { timeout: 30000, what: 'the dialogs closed' });
}
/** The task monitor's row of a failed task. */
const FAILED_MONITOR_ROW = '[data-testid="local-task-row"][data-status="failed"]';
/** A finished card of a set page. */
const SET_CARD = '[data-testid="set-card"][data-status="success"]';
/** A finished card of a set page regenerated from its menu: a run of one. */
const SET_CARD_REGEN = { button: '重新生成', name: '重新生成（卡片）', menu: SET_CARD, tasks: 1 };
/**
 * A set card's regeneration the service fails (and refunds), then the 重试 the failed card
 * offers: each a run of one.
 */
const SET_CARD_RETRY = [
  { ...SET_CARD_REGEN, name: '重新生成（失败）', fails: true, before: ({ host }) => closeDialogs(host) },
  { button: '重试', name: '重试（失败的卡片）', tasks: 1 },
  // the failed task itself run again from the header's task monitor, at the price the service
  // recorded for it; its new picture is saved
  {
    button: '重试',
    name: '重试（本地任务监控）',
    tasks: 1,
    retries: true,
    within: FAILED_MONITOR_ROW,
    before: async ({ host }) => {
      await host.run('document.querySelector(\'[data-testid="chip-local-tasks"]\').click(); return true;');
      await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [FAILED_MONITOR_ROW]), { timeout: 30000, what: 'the failed task in the task monitor' });
    },
    after: ({ host }) => closeDialogs(host),
  },
];
/** A set card's 局部重绘: the item opens the editor, whose 重绘 runs at the price the item showed. */
const SET_CARD_INPAINT = [
  { button: '局部重绘', name: '局部重绘（卡片）', menu: SET_CARD, opens: '[data-testid="inpaint-editor"]' },
  { button: '重绘', name: '重绘（卡片）', tasks: 1, before: maskAndPrompt },
];
/** The text box of the dialog that shows. */
const OPEN_DIALOG_TEXT = '.ant-modal-wrap:not([style*="display: none"]) .ant-modal textarea';
/**
 * A card's prompt edited and regenerated: `open` shows the card's prompt dialog, a new prompt is
 * written, and the dialog's `button` runs once, a run of one.
 */
const editedPrompt = (open, text, button = '确认重生成') => ({
  button,
  name: button + '（编辑提示词）',
  tasks: 1,
  before: async (c) => {
    await open(c);
    await waitFor(() => c.host.run('return !!document.querySelector(arguments[0])', [OPEN_DIALOG_TEXT]), { timeout: 30000, what: 'the prompt dialog' });
    await c.page.setText(OPEN_DIALOG_TEXT, text);
  },
});
/** The dialog a card's own 编辑 button opens. */
const editButton = ({ page }) => page.clickButton('编辑', { exact: true });
/** The dialog the menu item `item` of a finished set card opens. */
const setCardDialog = (item) => ({ chooseFromMenu }) => chooseFromMenu(SET_CARD, item);
/** A result card's regenerate is priced as one task. */
const regen = (selector, label = '重生成') => ({ selector, label });
/** The shots of the studio's storyboard. */
const shotCount = ({ host }) => host.run('return document.querySelectorAll("[data-status]").length');
/** Waits for a storyboard whose every shot is at `status` (any, when none is named). */
const shotsWith = (status) => ({ host }) =>
  waitFor(() => host.run('const s = [...document.querySelectorAll("[data-status]")]; return s.length > 0 && s.every((e) => !arguments[0] || e.dataset.status === arguments[0])', [status ?? '']), {
    timeout: 60000,
    what: 'the shots ' + (status ?? 'of the storyboard'),
  });

// Every paid page of the menu and its paid buttons, in the order a seller presses them (an
// analysis before the run it feeds): the page, the text that says it is open, what it needs
// first, and per button the price on it and the tasks one run makes. `saves: false`: the page's
// results go into its own list, not into the shop folder.
export const PAGES = {
  modelLibrary: {
    name: 'the model library',
    path: '/ecommerce/model-library',
    shown: '年龄段',
    // a card's own 重生成 is a run of one
    buttons: [{ button: '生成模特', tasks: 2 }, { button: '重生成', tasks: 1 }, editedPrompt(editButton, '年轻女性模特，白色上衣，影棚灯光')],
    card: regen('[data-testid="model-card"]'),
  },
  freeDrawing: {
    name: 'free drawing',
    path: '/all-power-drawing',
    shown: '提交绘图',
    ready: ({ page }) => page.setText('textarea[aria-label="原始提示词"]', '一只青花瓷茶杯，白色背景'),
    // the prompt expansion is charged with no task of its own
    buttons: [{ button: '创意拓展', tasks: 0, price: /创意拓展\((\d+)珀币\)/ }, { button: '提交绘图', tasks: 1 }],
  },
  buyerShow: {
    name: 'the buyer show',
    path: '/ecommerce/feature-image',
    shown: '生成结果',
    ready: ({ pickInto }) => pickInto('buyer-product-grid', 'buyer.png', 'purple'),
    // a card's 重生成 lives in its context menu: a run of one
    buttons: [
      { button: '分析商品', tasks: 1 },
      { button: '生成买家秀', tasks: 2 },
      { button: '重生成', menu: '[data-testid="buyer-card"]', tasks: 1 },
      editedPrompt(({ chooseFromMenu }) => chooseFromMenu('[data-testid="buyer-card"]', '编辑提示词'), '买家在窗边拍的紫色杯子，自然光'),
    ],
  },
  whiteBackground: {
    name: 'the white background',
    path: '/ecommerce/white-background',
    shown: '待处理商品图（0/12）',
    ready: ({ pickInto }) => pickInto('white-bg-sources', 'white.png', 'red'),
    // a card's 重生成 runs at once; its 编辑 asks for a prompt and the dialog's button runs
    buttons: [
      { button: '生成白底图', tasks: 1 },
      { button: '重生成', tasks: 1 },
      editedPrompt(editButton, '保持红色'),
    ],
    card: regen('[data-testid="white-bg-result"]'),
  },
  mainImage: {
    name: 'the main image',
    path: '/ecommerce/main-image',
    shown: '商品上下文',
    ready: async ({ page, photo }) => {
      await page.pick('[data-testid="product-file-input"]', ...photo('main.png', 'blue'));
      await page.waitText('商品图已载入', 30000);
    },
    buttons: [
      { button: '一键分析', tasks: 1 },
      {
        button: '生成',
        // the directions the analysis chose, one picture each at the page's one size ("生成 3 方向"), or directions × sizes ("生成 2×2=4 张")
        tasks: async ({ host }) => {
          const label = (await host.run('return document.querySelector(\'[data-testid="generate-button"]\').innerText')).replace(/\s/g, '');
          return Number((/=(\d+)张/.exec(label) ?? /生成(\d+)方向/.exec(label))[1]);
        },
      },
    ],
  },
  tryon: {
    name: 'try-on',
    path: '/ecommerce/model-tryon',
    shown: '展示方式',
    ready: async ({ pickInto }) => {
      await pickInto('tryon-products', 'dress.png', 'red');
      await pickInto('tryon-models', 'model.png', 'blue');
    },
    buttons: [
      { button: '图片分析', tasks: 1 },
      { button: '生成展示图', tasks: 1, price: /\/(\d+)珀币）/ },
      { button: '重生成', tasks: 1 },
      editedPrompt(editButton, '模特穿红色连衣裙，站在白墙前'),
    ],
  },
  fusion: {
    name: 'fusion',
    path: '/ecommerce/change-bg',
    shown: '商品融合方案',
    ready: async ({ pickInto }) => {
      await pickInto('fusion-products', 'f1.png', 'green');
      await pickInto('fusion-backgrounds', 'f2.png', 'orange');
    },
    buttons: [
      { button: '商品融合分析', tasks: 1 },
      { button: '生成智能融图', tasks: 1 },
      { button: '重新生成', menu: '[data-testid="fusion-slot"]', tasks: 1, opensNothing: true },
      { ...editedPrompt(({ chooseFromMenu }) => chooseFromMenu('[data-testid="fusion-slot"]', '编辑提示词'), '绿色商品放在橙色背景的木桌上', '以新提示词重新生成'), opensNothing: true },
    ],
  },
  mainPoster: {
    name: 'the main poster',
    path: '/ecommerce/main-poster',
    shown: '主图海报方案',
    ready: ({ pickInto }) => pickInto('poster-product-grid', 'poster.png', 'blue'),
    buttons: [
      { button: '创意分析', tasks: 1 },
      { button: '生成主图海报', tasks: 3 },
      SET_CARD_REGEN,
      editedPrompt(setCardDialog('编辑提示词'), '蓝色保温杯立在海报中央，金色标题', '以新提示词重新生成'),
    ],
  },
  imageAnalysis: {
    name: 'image analysis',
    path: '/analysis/image',
    shown: '对话记录',
    ready: ({ page }) => page.typeInto('[data-testid="analysis-prompt"]', '你好'),
    buttons: [{ button: '分析对话', tasks: 1 }],
  },
  superDetail: {
    name: 'super detail',
    path: '/ecommerce/detail-page',
    shown: 'AI 详情页生成引擎',
    ready: ({ pickShown }) => pickShown('[data-testid="product-slot-0-input"]', '[data-testid="product-slot-0"] img', 'detail.png', 'blue', '480x640'),
    buttons: [
      { button: 'AI自动分析', tasks: 1 },
      // one task per ticked screen, as the page counts them
      { button: '生成详情页套图', tasks: async ({ host }) => Number(/勾选决定生成数量: (\d+)张/.exec(await host.run('return document.body.innerText'))[1]) },
      SET_CARD_REGEN,
      editedPrompt(setCardDialog('编辑提示词'), '蓝色杯子的首屏，白色背景，大标题', '重新生成'),
      ...SET_CARD_INPAINT,
      ...SET_CARD_RETRY,
    ],
  },
  inspiration: {
    name: 'the inspiration page',
    path: '/ecommerce/detail-inspiration',
    shown: '灵感与创意',
    ready: async ({ pickInto }) => {
      await pickInto('insp-product-grid', 'insp.png', 'green');
      await pickInto('insp-style-grid', 'style.png', 'orange');
    },
    buttons: [
      { button: '灵感分析', tasks: 1 },
      {
        button: '生成详情页',
        tasks: async ({ host }) => host.run('return [...document.querySelectorAll(\'[data-testid^="insp-screen-"]\')].filter((el) => (el.matches("input") ? el : el.querySelector("input")).checked).length'),
      },
      SET_CARD_REGEN,
    ],
  },
  replica: {
    name: 'the replica workbench',
    path: '/ecommerce/detail-replica',
    shown: '复刻分析',
    ready: async ({ pickShown }) => {
      await pickShown('[data-testid="product-images-input"]', '[data-testid="product-images-tile"] img', 'rp.png', 'red', '600x800');
      await pickShown('[data-testid="reference-images-input"]', '[data-testid="reference-images-tile"] img', 'rr.png', 'gray', '600x800');
    },
    // the analysis reads in two passes; one page per reference
    buttons: [
      { button: '复刻分析', tasks: 2 },
      { button: '生成复刻详情页', tasks: 1 },
      // a page drawn again from its menu, and with an edited prompt
      { button: '重绘', name: '重绘（页面）', menu: SET_CARD, tasks: 1 },
      editedPrompt(setCardDialog('编辑提示词重绘'), '红色商品放在灰色背景的详情页上', '以新提示词重新生成'),
    ],
  },
  replace: {
    name: 'the replace workbench',
    path: '/ecommerce/detail-replace',
    shown: '生成替换详情页',
    ready: async ({ pickShown }) => {
      await pickShown('[data-testid="product-images-input"]', '[data-testid="product-images-tile"] img', 'xp.png', 'purple', '600x800');
      await pickShown('[data-testid="reference-images-input"]', '[data-testid="reference-images-tile"] img', 'xr.png', 'gray', '600x800');
    },
    buttons: [{ button: '图片分析', tasks: 2 }, { button: '生成替换详情页', tasks: 1 }],
  },
  expand: {
    name: 'outpaint',
    path: '/ecommerce/expand',
    shown: '请上传图片或从图库选择',
    ready: async ({ page, photo }) => {
      await page.pick('[data-testid="expand-file"]', ...photo('ex.png', 'blue', '640x480'));
      await page.waitText('原图尺寸：640 × 480', 30000);
      await page.clickButton('下');
      await page.waitText('原图 640×480 →');
    },
    buttons: [{ button: '智能拓图', tasks: 1 }],
  },
  inpaint: {
    name: 'inpaint',
    path: '/ecommerce/inpaint',
    shown: '清除图片',
    ready: async (c) => {
      await c.page.pick('[data-testid="inpaint-file"]', ...c.photo('in.png', 'yellow', '640x480'));
      await maskAndPrompt(c);
    },
    buttons: [{ button: '重绘', tasks: 1 }],
  },
  // the gallery panel's own paid items on a picture a run before saved (the free drawing's, in the
  // first folder it shows): each opens its dialog, whose button runs at the price the item showed
  galleryPanel: {
    name: 'the gallery panel',
    path: '/gallery',
    shown: '功能库',
    ready: ({ host }) => waitFor(() => host.run('return !!document.querySelector(arguments[0])', [GALLERY_TILE]), { timeout: 30000, what: 'a picture in the gallery panel' }),
    buttons: [
      { button: '局部重绘', name: '局部重绘（菜单）', menu: GALLERY_TILE, opens: '[data-testid="inpaint-editor"]' },
      { button: '重绘', tasks: 1, before: maskAndPrompt },
      {
        button: '生成白底图',
        name: '生成白底图（菜单）',
        menu: GALLERY_TILE,
        opens: '[data-testid="whitebg-dialog"]',
        before: ({ host }) => closeDialogs(host),
      },
      { button: '生成白底图', tasks: 1, price: /=(\d+)$/ },
    ],
  },
  video: {
    name: 'the video studio',
    path: '/media/image-to-video',
    shown: '商品主图',
    ready: ({ pickShown }) => pickShown('[data-testid="product-card"] input[type=file]', '[data-testid="product-card"] img', 'cup.png', 'orange', '400x400'),
    buttons: [
      { button: '生成分镜', tasks: 1 },
      { button: '分镜评审', tasks: 1 },
      // the review opens its result above the action area: the seller presses the rewrite while
      // reading it (the press must reach the button uncovered), then closes it
      { button: '一键优化分镜', tasks: 1, before: ({ page }) => page.waitText('分镜评审结果（总分') },
      {
        button: '绘制选中的关键帧',
        before: async (c) => {
          await c.page.clickButton('关闭', { exact: true });
          await waitFor(() => c.host.run('return ![...document.querySelectorAll(".ant-modal-wrap")].some((w) => getComputedStyle(w).display !== "none")'), { what: 'the review closed' });
          await shotsWith()(c);
        },
        tasks: shotCount,
      },
      // one keyframe (above), then one clip, per shot of the storyboard
      { button: '生成选中视频', before: shotsWith('storyboard_done'), tasks: shotCount },
      { button: '生成语音', tasks: 1 },
      { button: '生成音乐', tasks: 1 },
      // a shot's own keyframe and clip, from its row of the storyboard
      { button: '绘制分镜', tasks: 1 },
      { button: '生成视频', tasks: 1 },
    ],
  },
  // the studio's other mode: a reference video's shots copied onto the product
  videoClone: {
    name: 'the video studio remaking a video',
    path: '/media/image-to-video',
    shown: '商品主图',
    ready: async ({ host, page, road, pickShown }) => {
      await host.run('[...document.querySelectorAll("label")].find((l) => l.innerText.trim() === "视频复刻").click(); return true;');
      await page.waitText('参考视频 (0/3)');
      if (!(await host.run('return !!document.querySelector(\'[data-testid="product-card"] img\')'))) {
        await pickShown('[data-testid="product-card"] input[type=file]', '[data-testid="product-card"] img', 'cup2.png', 'orange', '400x400');
      }
      const clip = join(road.world.dir, 'reference.mp4');
      const made = spawnSync('ffmpeg', ['-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=10', '-t', '6', '-pix_fmt', 'yuv420p', '-c:v', 'libx264', clip]);
      assert.equal(made.status, 0, 'ffmpeg made the reference video: ' + made.stderr);
      await page.pickFiles('.ant-upload input[accept="video/*"]', [['reference.mp4', base64Of(clip), 'video/mp4']]);
      await page.waitText('参考视频 (1/3)', 30000);
    },
    buttons: [{ button: '分解成分镜', tasks: 1 }],
  },
  postProcess: {
    name: 'post-processing',
    path: '/postprocess',
    shown: '处理模式',
    saves: false,
    // each of the four modes once, each priced as its own task type
    buttons: [
      postMode('抠图'),
      postMode('背景替换', { 目标场景: '海边' }),
      postMode('局部重绘', { 重绘提示词: '把这件衣服换成红色' }),
      postMode('扩展画布', { '←左': '128' }),
    ],
  },
  // a batch of drawings written entry by entry: its results stay with the batch (its list, its
  // ZIP), not in the shop folder
  drawingBatch: {
    name: 'the drawing batch',
    path: '/batch-tasks',
    shown: '批量任务列表',
    saves: false,
    ready: async ({ host, page }) => {
      await host.run('[...document.querySelectorAll("[role=tab]")].find((t) => t.innerText.trim() === "提交批量任务").click(); return true;');
      await page.clickButton('添加任务');
      await waitFor(() => host.run('return !!document.querySelector(\'textarea[placeholder="描述要生成的画面"]\')'), { what: 'the entry of the batch' });
      await page.setText('textarea[placeholder="描述要生成的画面"]', '白色陶瓷马克杯，浅木纹桌面，清晨侧光');
    },
    buttons: [{ button: '提交批量任务', tasks: 1 }],
  },
  drawingEngine: {
    name: 'the drawing engine',
    path: '/drawing-engine',
    shown: '模型配置',
    ready: async ({ page, host }) => {
      await waitFor(() => host.run('return !!document.querySelector(\'textarea[aria-label="原始提示词"]\')'), { timeout: 30000, what: 'the prompt box' });
      await page.typeInto('textarea[aria-label="原始提示词"]', '白色陶瓷杯，木桌，侧光');
    },
    buttons: [
      { button: '创意拓展', tasks: 0, price: /创意拓展\((\d+)珀币\)/ },
      { button: '🚀提交绘图', tasks: 1, price: /提交绘图\((\d+)珀币\)/ },
      // the same button in batch mode: one task per size ticked (the page starts with one)
      {
        button: '批量生成',
        price: /-预估(\d+)珀币/,
        before: async ({ page, host }) => {
          await host.run('document.querySelector(\'button[aria-label="批量模式"]\').click(); return true;');
          await page.waitText('批量尺寸');
        },
        tasks: async ({ page }) => Number(/批量生成\((\d+)\)/.exec((await page.buttonText('批量生成')).replace(/\s/g, ''))[1]),
      },
    ],
  },
};

// The road in its two files (oneclick_host, oneclick_more_host), each in one host: the image
// pages, the gallery panel and the video studio; the detail and processing pages and the drawing
// batch; the drawing engine, which only an administrator opens.
const P = PAGES;
export const HALVES = {
  images: [P.modelLibrary, P.freeDrawing, P.galleryPanel, P.buyerShow, P.whiteBackground, P.mainImage, P.tryon, P.fusion, P.mainPoster, P.imageAnalysis, P.video, P.videoClone],
  detail: [P.superDetail, P.inspiration, P.replica, P.replace, P.expand, P.inpaint, P.postProcess, P.drawingBatch],
  engine: [P.drawingEngine],
};

/**
 * Every paid page: the rows of the route table whose feature charges (a row with tasks), read
 * from its source, and the pages that charge through a shared piece (the gallery panel's menu,
 * the drawing batch).
 */
export function paidPaths() {
  const text = readFileSync(new URL('../shell/routeTable.ts', import.meta.url), 'utf8');
  const rows = text.split(/\br\('/).slice(1);
  const charged = rows.filter((row) => /\btasks: \[/.test(row)).map((row) => row.slice(0, row.indexOf("'")));
  return [...charged, '/gallery', '/batch-tasks'];
}
