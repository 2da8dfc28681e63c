// Page helpers for the desktop-host end-to-end files: reading the page, clicking by text,
// typing the way React sees it, handing files to a hidden picker, signing in, creating a shop,
// and the text chunks of a PNG.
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

export function hostPage(host) {
  const text = () => host.run('return document.body.innerText');
  return {
    text,
    waitText(fragment, timeout = 30000) {
      return waitFor(async () => (await text()).includes(fragment), { timeout, what: fragment });
    },
    clickButton(match) {
      return host.run(
        `const want = arguments[0];
         const b = [...document.querySelectorAll('button')].find((x) => x.offsetParent !== null && !x.disabled && x.innerText.replace(/\\s/g, '').startsWith(want));
         if (!b) throw new Error('no button ' + want);
         b.click(); return b.innerText;`,
        [match],
      );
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
    /** Hands a file to the hidden picker under `selector`, as a pick in the file dialog would. */
    pick(selector, name, b64) {
      return host.run(
        `const input = document.querySelector(arguments[0]);
         if (!input) throw new Error('no picker ' + arguments[0]);
         const dt = new DataTransfer();
         dt.items.add(new File([Uint8Array.from(atob(arguments[2]), (c) => c.charCodeAt(0))], arguments[1], { type: 'image/png' }));
         input.files = dt.files; input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
        [selector, name, b64],
      );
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
    /** Creates the shop `name` in `parent` through the new-shop dialog; answers the shop's folder. */
    async createShop(parent, name) {
      mkdirSync(parent, { recursive: true });
      await host.navigate('app://localhost/projects');
      await this.waitText('新建店铺');
      await this.clickButton('新建店铺');
      await waitFor(() => host.run('return !!document.querySelector(\'input[placeholder="例如：苹果 iPhone 15 主图"]\')'), { what: 'new-shop dialog' });
      await this.typeInto('input[placeholder="例如：苹果 iPhone 15 主图"]', name);
      await this.typeInto('input[placeholder="点击「选择」或手工输入店铺存放目录的完整路径"]', parent);
      await this.clickButton('创建');
      await this.waitText('店铺创建成功！');
      return join(parent, name);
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
