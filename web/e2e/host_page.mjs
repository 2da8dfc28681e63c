// Page helpers for the desktop-host end-to-end files: reading the page, clicking by text,
// typing the way React sees it, handing files to a hidden picker, context menus, signing in,
// creating a shop, and the text chunks and size of a PNG.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './host_harness.mjs';

/** Keyword -> text of the iTXt and tEXt chunks of a PNG. */
export function pngTexts(bytes) {
  const out = {};
  let at = 8;
  while (at + 8 <= bytes.length) {
    const len = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === 'tEXt') {
      const z = data.indexOf(0);
      out[data.toString('latin1', 0, z)] = data.toString('latin1', z + 1);
    } else if (type === 'iTXt') {
      const z = data.indexOf(0);
      const key = data.toString('latin1', 0, z);
      let p = z + 3;
      p = data.indexOf(0, p) + 1;
      p = data.indexOf(0, p) + 1;
      out[key] = data.toString('utf8', p);
    }
    if (type === 'IEND') break;
    at += 12 + len;
  }
  return out;
}

/** Width and height of a PNG, from its header. */
export const pngSize = (bytes) => ({ width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) });

/**
 * Helpers on the page of a started host. `onWaitFailure`, where given, runs before a timed-out
 * wait throws (a screenshot, say); the error itself always quotes what the page read.
 */
export function hostPage(host, { onWaitFailure } = {}) {
  const text = () => host.run('return document.body.innerText');
  return {
    text,
    async waitText(fragment, timeout = 30000) {
      try {
        // A read while the page loads anew fails ("no such frame"): that is a page not there yet, not a failure.
        await waitFor(async () => (await text().catch(() => '')).includes(fragment), { timeout, what: fragment });
      } catch (e) {
        await onWaitFailure?.();
        const seen = await text().catch((err) => String(err));
        throw new Error(`${e.message}; the page reads: ${String(seen).slice(0, 3000)}`);
      }
    },
    /** Clicks the first shown, enabled button whose text (blanks removed) starts with `match`, or is it with `exact`. */
    clickButton(match, { exact = false } = {}) {
      return host.run(
        `const [want, exact] = arguments;
         const all = [...document.querySelectorAll('button')].filter((x) => {
           const label = x.innerText.replace(/\\s/g, '');
           return x.offsetParent !== null && (exact ? label === want : label.startsWith(want));
         });
         const b = all.find((x) => !x.disabled);
         if (!b) throw new Error((all.length ? 'button disabled ' : 'no button ') + want);
         b.click(); return b.innerText;`,
        [match, exact],
      );
    },
    /** The first shown button starting with `match`: its text without white space and whether it is disabled; null if none. */
    buttonState(match) {
      return host.run(
        `const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '').startsWith(arguments[0]));
         return b ? { text: b.innerText.replace(/\\s/g, ''), disabled: b.disabled } : null;`,
        [match],
      );
    },
    click(selector) {
      return host.run(`const el = document.querySelector(arguments[0]); if (!el) throw new Error('no ' + arguments[0]); el.click(); return true;`, [selector]);
    },
    storage(key) {
      return host.run('return localStorage.getItem(arguments[0])', [key]);
    },
    /**
     * A seller's double click with the real mouse on the first enabled button whose label starts
     * with `match` (or on the element of a CSS selector given as { selector }); answers the
     * number of clicks the button received.
     */
    async doubleClick(match) {
      const box = await host.run(
        `const [want, selector] = arguments;
         const b = selector
           ? document.querySelector(selector)
           : [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && !x.disabled && x.innerText.replace(/\\s/g, '').startsWith(want));
         if (!b) throw new Error('no button ' + (selector || want));
         b.scrollIntoView({ block: 'center' });
         await new Promise((r) => setTimeout(r, 300));
         window.__doubleClicks = 0;
         b.addEventListener('click', () => (window.__doubleClicks += 1), { capture: true });
         const r = b.getBoundingClientRect();
         return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`,
        typeof match === 'string' ? [match, ''] : ['', match.selector],
      );
      const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
      await host.call('POST', `/session/${host.id}/actions`, {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, x: box.x, y: box.y, origin: 'viewport' }, ...press, ...press] }],
      });
      await host.call('DELETE', `/session/${host.id}/actions`);
      // how many clicks reached the button: a test asserts both did
      return host.run('return window.__doubleClicks');
    },
    buttonText(match) {
      return host.run(
        `const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && x.innerText.replace(/\\s/g, '').startsWith(arguments[0]));
         return b ? b.innerText : '';`,
        [match],
      );
    },
    async typeInto(selector, value) {
      const el = await host.call('POST', `/session/${host.id}/element`, { using: 'css selector', value: selector });
      const id = Object.values(el)[0];
      await host.call('POST', `/session/${host.id}/element/${id}/clear`, {});
      await host.call('POST', `/session/${host.id}/element/${id}/value`, { text: value });
    },
    /** Replaces a controlled text box's value the way typing does (React sees the input event). */
    setText(selector, value) {
      return host.run(
        `const el = document.querySelector(arguments[0]);
         const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
         setter.call(el, arguments[1]); el.dispatchEvent(new Event('input', { bubbles: true })); return true;`,
        [selector, value],
      );
    },
    /** Hands files ([name, base64] pairs, PNG unless a type follows) to the hidden picker under `selector`, as one pick in the file dialog would. */
    pickFiles(selector, files) {
      return host.run(
        `const input = document.querySelector(arguments[0]);
         if (!input) throw new Error('no picker ' + arguments[0]);
         const dt = new DataTransfer();
         for (const [name, b64, type] of arguments[1]) dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: type || 'image/png' }));
         input.files = dt.files; input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
        [selector, files],
      );
    },
    /** Hands one PNG file to the hidden picker under `selector`. */
    pick(selector, name, b64) {
      return this.pickFiles(selector, [[name, b64]]);
    },
    /**
     * Right-clicks the first element matching `selector` and clicks its menu item `label` (with
     * `prefix`, the first item starting with it); answers the clicked item's text. A
     * re-render can close the menu between the two steps and a fading dialog can swallow the
     * click, so each look either clicks the shown item or closes what is open and opens the menu
     * afresh; a time-out says which menus and dialogs were on screen instead.
     */
    async menu(selector, label, { timeout = 30000, prefix = false } = {}) {
      let seen = '';
      let clicked = '';
      try {
        await waitFor(
          async () => {
            const r = await host.run(
              `const [sel, label, prefix] = arguments;
               const shown = (el) => !!el && el.offsetParent !== null;
               const item = [...document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item')].find((i) => shown(i) && (prefix ? i.innerText.trim().startsWith(label) : i.innerText.trim() === label));
               if (item) { const text = item.innerText.trim(); item.click(); return { done: true, text }; }
               const menus = [...document.querySelectorAll('.ant-dropdown-menu')].filter(shown).map((m) => m.innerText.replace(/\\s+/g, ' ')).join(' | ');
               const dialogs = [...document.querySelectorAll('.ant-modal-wrap')].filter((w) => getComputedStyle(w).display !== 'none').map((w) => w.querySelector('.ant-modal-title')?.innerText ?? '(untitled)');
               const seen = 'menus: [' + menus.slice(0, 300) + '], dialogs: [' + dialogs.join(', ') + ']';
               if (dialogs.length) return { seen };
               document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
               const el = document.querySelector(sel);
               if (!el) return { seen: 'no ' + sel + '; ' + seen };
               el.scrollIntoView({ block: 'center' });
               const r = el.getBoundingClientRect();
               el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2, button: 2 }));
               return { seen };`,
              [selector, label, prefix],
            );
            seen = r.seen ?? seen;
            clicked = r.text ?? clicked;
            return r.done;
          },
          { timeout, step: 700, what: 'the menu item ' + label },
        );
      } catch (e) {
        await onWaitFailure?.();
        throw new Error(`${e.message} (last seen: ${seen})`);
      }
      return clicked;
    },
    /**
     * Keeps every text the elements under `selector` show from now on, until the next page load
     * (messages live seconds; a look on a busy machine may come too late to see one).
     */
    recordTexts(selector = '.ant-message-notice') {
      return host.run(
        `window.__recorded = [];
         const look = () => {
           for (const el of document.querySelectorAll(arguments[0])) {
             const t = el.innerText.trim();
             if (t && el.__recorded !== t) { el.__recorded = t; window.__recorded.push(t); }
           }
         };
         new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });
         look(); return true;`,
        [selector],
      );
    },
    recorded() {
      return host.run('return window.__recorded || []');
    },
    /** Waits until a recorded text holds `fragment`; a time-out lists what was recorded. */
    async waitRecorded(fragment, { timeout = 30000, step = 100, onFailure } = {}) {
      try {
        await waitFor(async () => (await this.recorded()).some((t) => t.includes(fragment)), { timeout, step, what: 'the message ' + fragment });
      } catch (e) {
        await onFailure?.();
        throw new Error(`${e.message}; shown: ${JSON.stringify(await this.recorded().catch((err) => String(err)))}`);
      }
    },
    /** Opens the select of the section titled `section` and clicks its option `label`. */
    async choose(section, label) {
      await host.run(
        `const title = [...document.querySelectorAll('strong')].find((e) => e.innerText.trim() === arguments[0]);
         const sel = title?.closest('.ant-typography')?.parentElement?.querySelector('.ant-select');
         if (!sel) throw new Error('no select under ' + arguments[0]);
         sel.scrollIntoView({ block: 'center' });
         (sel.querySelector('.ant-select-selector') ?? sel).dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
         return true;`,
        [section],
      );
      await waitFor(
        () =>
          host.run(
            `const o = [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].find((x) => x.innerText.trim() === arguments[0]);
             if (!o || o.classList.contains('ant-select-item-option-disabled')) return false;
             o.click(); return true;`,
            [label],
          ),
        { what: 'the option ' + label },
      );
    },
    /** Waits for the first page, then signs in through the sign-in page. */
    async signIn(user) {
      await waitFor(() => host.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__'), { what: 'page load' });
      await host.navigate('app://localhost/login');
      await this.waitText('登');
      await this.typeInto('input[placeholder="请输入手机号或邮箱"]', user.username);
      await this.typeInto('input[placeholder="请输入密码"]', user.password);
      await this.clickButton('登录');
      await waitFor(async () => !/\/login$/.test(await host.url()), { timeout: 20000, what: 'leaving the sign-in page' });
    },
    /**
     * Creates the shop `name` in `parent` through the new-shop dialog; answers the shop's folder.
     * It waits for the success message, or with `until: 'opened'` for the page to keep the new
     * shop as the current one (a message lives seconds; a busy machine may look too late).
     */
    async createShop(parent, name, { until = 'message' } = {}) {
      mkdirSync(parent, { recursive: true });
      await host.navigate('app://localhost/projects');
      await this.waitText('新建店铺');
      await this.clickButton('新建店铺');
      await waitFor(() => host.run('return !!document.querySelector(\'input[placeholder="例如：苹果 iPhone 15 主图"]\')'), { what: 'new-shop dialog' });
      await this.typeInto('input[placeholder="例如：苹果 iPhone 15 主图"]', name);
      await this.typeInto('input[placeholder="点击「选择」或手工输入店铺存放目录的完整路径"]', parent);
      await this.clickButton('创建');
      const root = join(parent, name);
      if (until === 'opened') {
        await waitFor(async () => JSON.parse((await this.storage('qz_current_project')) || '{}').rootPath === root, { timeout: 20000, what: 'the shop opened' });
      } else {
        await this.waitText('店铺创建成功！');
      }
      return root;
    },
    /** Resolves once the web view has drawn two frames since the call, so the screen shows what the page holds now. */
    painted() {
      return host.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
    },
    /**
     * The shown action area as the window has it now (nothing is scrolled): the size of the
     * window, and the box and text (white space removed) of its buttons whose labels start with
     * `labels` and of its run lines; for each button also whether the pointer would hit it at its
     * centre, so one covered by something else counts as not seen.
     */
    actionView(labels) {
      return host.run(
        `const shown = (x) => x.offsetParent !== null;
         const flat = (el) => el.innerText.replace(/\\s/g, '');
         // A page may pin more than one action area (a column's own); the run's is the one with its buttons.
         const areas = [...document.querySelectorAll('[data-testid="action-area"]')].filter(shown);
         const holds = (a) => arguments[0].some((want) => [...a.querySelectorAll('button')].some((x) => shown(x) && flat(x).startsWith(want)));
         const area = areas.find(holds) ?? areas[0];
         if (!area) throw new Error('no action area shown');
         const box = (el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
         const buttons = arguments[0].map((want) => {
           const b = [...area.querySelectorAll('button')].find((x) => shown(x) && flat(x).startsWith(want));
           if (!b) return { want, text: '', box: null, onTop: false };
           const r = b.getBoundingClientRect();
           const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
           return { want, text: flat(b), box: box(b), onTop: !!hit && b.contains(hit) };
         });
         const lines = area.querySelector('[data-testid="run-lines"]');
         return { view: { width: innerWidth, height: innerHeight }, buttons, lines: { text: lines.innerText, box: box(lines) } };`,
        [labels],
      );
    },
    cards() {
      return host.run(
        `return [...document.querySelectorAll('[data-testid="set-card"]')].map((c) => {
           const img = c.querySelector('img');
           return { status: c.dataset.status, label: c.querySelector('[data-testid="set-card-label"]')?.innerText ?? '', loaded: !!img && img.complete && img.naturalWidth > 0 };
         });`,
      );
    },
  };
}
