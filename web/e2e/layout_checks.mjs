// What the layout tour looks for on a page: run in the page by page.evaluate (self-contained), and
// the tables it checks against.

/** The generation pages and whether their action area carries a price. */
export const GENERATION_ROUTES = {
  '/all-power-drawing': { price: true },
  '/postprocess': { price: true },
  '/analysis/image': { price: true },
  '/drawing-engine': { price: true },
  '/ecommerce/change-bg': { price: true },
  '/ecommerce/main-image': { price: true },
  '/ecommerce/main-poster': { price: true },
  '/ecommerce/color-adjust': { price: false },
  '/ecommerce/crop': { price: false },
  '/ecommerce/expand': { price: true },
  '/ecommerce/inpaint': { price: true },
  '/ecommerce/model-tryon': { price: true },
  '/ecommerce/feature-image': { price: true },
  '/ecommerce/detail-page': { price: true },
  '/media/image-to-video': { price: true },
  '/ecommerce/detail-inspiration': { price: true },
  '/ecommerce/detail-replica': { price: true },
  '/ecommerce/detail-replace': { price: true },
  '/ecommerce/detail-text': { price: false },
  '/ecommerce/compare': { price: false },
  '/ecommerce/model-library': { price: true },
  '/ecommerce/white-background': { price: true },
  '/ecommerce/text-to-image': { price: false },
  '/ecommerce/image-to-image': { price: false },
};

/**
 * Paid buttons a page shows as it opens that must carry their price, beside the ones the tour
 * finds by the price they show (a button that charges but names no price is found only here).
 */
export const PRICED_BUTTONS = {
  '/postprocess': [/^开始处理/],
  '/media/image-to-video': [/^生成分镜/, /^生成语音/, /^生成音乐/],
  '/ecommerce/model-tryon': [/^图片分析/],
  '/ecommerce/change-bg': [/^商品融合分析/],
  '/ecommerce/detail-inspiration': [/^灵感分析/],
  '/ecommerce/detail-replica': [/分析/],
  '/ecommerce/detail-replace': [/分析/],
  '/ecommerce/detail-page': [/^AI自动分析/],
  '/ecommerce/main-poster': [/^创意分析/],
  '/ecommerce/feature-image': [/^分析商品/, /^生成买家秀/],
};

/**
 * English words a page may show: words of texts the pages quote as they stand (platform and unit
 * names, file formats, the "ON" badge, "风格DNA", "强 CTR", "85mm 商业", "API-Key管理" ...). Words
 * that only name a thing the seller could read in Chinese (Prompt, gallery/, materials/,
 * description, text2img, model_library, TTS, BGM, CTA, KV ...) are not in it.
 */
export const ALLOWED_ENGLISH = new Set([
  'API-Key', 'AI', 'DNA', 'CTR', 'Logo', 'ON', 'auto', 'URL', 'ID', 'CSV', 'JSON', 'Markdown', 'Ctrl+V', 'English', 'EN',
  'Amazon', 'Shopify', 'TikTok', '85mm', 'ffmpeg', 'MASS', 'UGC', 'TVC', 'exe', 'msi', 'MB', 'GB', 'ms', 'xx',
  // Quoted as they stand in the pages' own texts ("📝 完整 Prompt 预览", "gallery/ 目录", "materials/ 目录",
  // "works/ 目录", "拼到 description", and the studio's and detail page's TTS, BGM, KV and CTA labels).
  'Prompt', 'gallery', 'materials', 'works', 'description', 'CTA', 'KV', 'TTS', 'BGM',
]);

/** Routes whose pages list the service's own records (ids, model and component names). */
export const RECORD_PAGES = /^\/(admin\/|model-config)/;

/** The words of a page's text made of two or more Latin letters, once each, in order. */
export function englishWords(text) {
  const seen = new Set();
  for (const token of text.match(/[A-Za-z0-9][A-Za-z0-9+._-]*/g) ?? []) {
    const word = token.replace(/[._-]+$/, '');
    if ((word.match(/[A-Za-z]/g) ?? []).length < 2) continue;
    seen.add(word);
  }
  return [...seen];
}

/**
 * In the page: the render error (if any), the action area with its main button's box, the short
 * Chinese labels that break across lines, the short Chinese select values that are cut, and the
 * visible text of the header and content.
 */
export function pageFindings() {
  const visible = (el) => {
    for (let e = el; e && e !== document.body; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) return false;
    }
    return true;
  };
  const lineCount = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0).sort((a, b) => a.top - b.top);
    let lines = 0;
    let bottom = -Infinity;
    for (const r of rects) {
      if (r.top >= bottom - 2) {
        lines += 1;
        bottom = r.bottom;
      }
    }
    return lines;
  };
  const han = /\p{Script=Han}/u;
  const cjkOnly = /^[\p{Script=Han}\u3000-\u303f\uff00-\uffef·]{2,8}$/u;
  const labelish = 'th, label, .ant-tag, .ant-checkbox-wrapper, .ant-radio-wrapper, .ant-form-item-label, .ant-card-head-title, .ant-btn, .ant-select-selection-item, .ant-tabs-tab';
  // Measuring copies that the kit keeps off screen.
  const skip = '.ant-select-selection-search-mirror, .rc-overflow-item-rest, [aria-hidden=true], .ant-typography-copy, textarea, .ant-tooltip, .ant-popover';

  const broken = new Set();
  const clipped = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = n.textContent.trim();
    const el = n.parentElement;
    if (!el || !han.test(text) || el.closest(skip) || el.closest('.ant-table-tbody')) continue;
    const short = cjkOnly.test(text);
    const label = text.length <= 20 && el.closest(labelish);
    if (!short && !label) continue;
    if (!visible(el)) continue;
    if (lineCount(n) > 1) broken.add(text);
    // A short label in a box that clips it loses characters at its edge.
    if (short && getComputedStyle(el).overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 1) clipped.add(text);
  }

  const cut = new Set(clipped);
  for (const el of document.querySelectorAll('.ant-select-selection-item, .ant-typography-ellipsis, [data-testid=shop-tag]')) {
    const text = (el.textContent ?? '').trim();
    if (!han.test(text) || text.length > 8 || !visible(el)) continue;
    if (el.scrollWidth > el.clientWidth + 1) cut.add(text);
  }

  let action = null;
  const area = [...document.querySelectorAll('[data-testid=action-area]')].find(visible);
  if (area) {
    const btn = area.querySelector('.ant-btn-primary') ?? area.querySelector('.ant-btn');
    const r = btn?.getBoundingClientRect();
    action = { text: area.innerText, button: r ? { top: r.top, left: r.left, bottom: r.bottom, right: r.right } : null };
  }

  // The words the page itself shows: not the records, chosen values, names and inputs it holds.
  const data = '.ant-select-selector, .ant-select-dropdown, .ant-table-tbody, input, textarea, .header-shop, .header-user, .ant-typography-copy, code, pre';
  const words = [];
  const all = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = all.nextNode(); n; n = all.nextNode()) {
    const el = n.parentElement;
    if (!el || !/[A-Za-z]/.test(n.textContent) || el.closest(data) || !visible(el)) continue;
    if (el.getClientRects().length === 0) continue;
    words.push(n.textContent);
  }

  // Every paid button shown (it names its price, or the tour's table names it): its box, whether
  // the window shows it whole and uncovered, and its text.
  const named = (window.__pricedButtons ?? []).map((source) => new RegExp(source));
  const paid = [];
  for (const btn of document.querySelectorAll('button, .ant-btn')) {
    const text = (btn.innerText ?? '').trim().replace(/\s+/g, ' ');
    if (!visible(btn) || btn.getClientRects().length === 0) continue;
    if (!/珀币/.test(text) && !named.some((re) => re.test(text))) continue;
    if (btn.closest('.ant-modal, .ant-drawer, .ant-dropdown, .ant-popover')) continue;
    const r = btn.getBoundingClientRect();
    const inside = r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
    const atCentre = inside ? document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) : null;
    paid.push({ text, top: Math.round(r.top), inView: inside && !!atCentre && btn.contains(atCentre), priced: /珀币/.test(text) });
  }

  const boundary = [...document.querySelectorAll('.ant-result-title')].find((e) => e.textContent === '页面渲染异常');
  return {
    renderError: boundary ? boundary.parentElement.innerText : '',
    action,
    broken: [...broken],
    cut: [...cut],
    paid,
    text: words.join(' '),
  };
}

/**
 * In the page: tables wider than the box that holds them, each label of `labels` that stands
 * apart from its control (neither beside it on one line nor right above it), and the number of
 * lines of each text that matches one of `captions` (regular expression sources).
 */
export function stateFindings({ labels = [], captions = [] }) {
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const textRect = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    return range.getBoundingClientRect();
  };
  const lineCount = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
  };

  const wideTables = [...document.querySelectorAll('.ant-table-wrapper')]
    .filter(visible)
    .map((w) => ({ wrapper: w.clientWidth, table: w.querySelector('table')?.scrollWidth ?? 0 }))
    .filter((t) => t.table > t.wrapper + 1);

  const control = '.ant-select, .ant-input-number-group-wrapper, .ant-input-number, .ant-input, .ant-switch';
  const apart = [];
  for (const text of labels) {
    const holders = [...document.querySelectorAll('span, div')].filter((el) => visible(el) && el.firstChild?.nodeType === 3 && el.firstChild.textContent.trim() === text);
    if (!holders.length) apart.push(`${text}: not shown`);
    for (const el of holders) {
      const a = textRect(el.firstChild);
      // the control inside the label's box, else the next one (a spaced row keeps each in its own item)
      const c = el.querySelector(control) ?? el.nextElementSibling ?? el.parentElement?.nextElementSibling?.querySelector(control);
      if (!c) {
        apart.push(`${text}: no control`);
        continue;
      }
      const b = c.getBoundingClientRect();
      const beside = Math.abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2) < b.height / 2 && b.left >= a.right - 1 && b.left - a.right < 24;
      const above = b.top >= a.bottom - 1 && b.top - a.bottom < 12 && Math.abs(b.left - a.left) < 4;
      if (!beside && !above) apart.push(`${text}: label at ${Math.round(a.left)},${Math.round(a.top)}, control at ${Math.round(b.left)},${Math.round(b.top)}`);
    }
  }

  const lines = {};
  for (const source of captions) {
    const re = new RegExp(source);
    const el = [...document.querySelectorAll('span, div')].find((e) => visible(e) && e.children.length === 0 && re.test(e.textContent.trim()));
    lines[source] = el ? lineCount(el) : 0;
  }
  return { wideTables, apart, lines };
}
