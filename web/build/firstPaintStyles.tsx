// Prints the component kit's styles of the start screen (the shop list in the frame, signed in
// and not, where the desktop start lands) as one style sheet, with the kit's map from each style's
// place to its hash. The start page carries that sheet: the kit then takes those styles as made
// and does not compute, parse and insert them while the first frame waits. Every start parses the
// sheet before its first frame, so it holds no other screen's styles: the sign-in page's forms
// (about a third of the sheet when they were in it) make theirs when that page first renders. Run by printFirstPaintStyles.mjs
// (the build's `first-paint-styles` step); it renders the real interface in a DOM of its own.
import { JSDOM } from 'jsdom';

const dom = new JSDOM('<!doctype html><html><head></head><body><div id="root"></div></body></html>', {
  url: 'http://127.0.0.1/',
  pretendToBeVisual: true,
});
const win = dom.window as unknown as Window & typeof globalThis;
// The interface reads these as globals; the rest of the window stays the DOM's own.
const globals = ['window', 'document', 'navigator', 'location', 'history', 'localStorage', 'sessionStorage', 'HTMLElement',
  'Element', 'Node', 'getComputedStyle', 'requestAnimationFrame', 'cancelAnimationFrame', 'MutationObserver',
  'ResizeObserver', 'CustomEvent', 'Event', 'KeyboardEvent', 'MouseEvent', 'DocumentFragment', 'ShadowRoot', 'SVGElement',
  'HTMLInputElement', 'HTMLTextAreaElement', 'HTMLImageElement', 'Text', 'DOMParser', 'matchMedia'];
for (const name of globals) {
  const value = (win as unknown as Record<string, unknown>)[name];
  if (value === undefined) continue;
  Object.defineProperty(globalThis, name, { value: typeof value === 'function' && /^[a-z]/.test(name) ? value.bind(win) : value, configurable: true, writable: true });
}
const global = globalThis as unknown as Record<string, unknown>;
global.IS_REACT_ACT_ENVIRONMENT = false;
if (!win.matchMedia)
  global.matchMedia = win.matchMedia = ((query: string) => ({
    matches: false, media: query, onchange: null, addListener() {}, removeListener() {},
    addEventListener() {}, removeEventListener() {}, dispatchEvent: () => false,
  })) as unknown as typeof win.matchMedia;
// Nothing here talks to a service: whatever start-up work asks one is answered with a failure.
console.log = console.info = console.warn = console.error = () => {};

const screens: { path: string; signedIn: boolean; shows: string }[] = [
  { path: '/projects', signedIn: false, shows: '我的店铺' },
  { path: '/projects', signedIn: true, shows: '我的店铺' },
];

const MAP_CLASS = 'data-ant-cssinjs-cache-path';
const MAP_RULE = new RegExp(`\\.${MAP_CLASS}\\{content:"([^"]*)";\\}$`);

export async function firstPaintStyles(): Promise<string> {
  const { createElement } = await import('react');
  const { createRoot } = await import('react-dom/client');
  const { flushSync } = await import('react-dom');
  const { MemoryRouter } = await import('react-router-dom');
  const { StyleProvider, createCache, extractStyle } = await import('@ant-design/cssinjs');
  await import('../shell/apiClient');
  const { useStore } = await import('../shell/store');
  const { App } = await import('../shell/App');

  const cache = createCache();
  // A style leaves the kit's cache when its last user unmounts: each screen's new styles are taken
  // while it is shown, and the maps of the screens are joined.
  const sheets: string[] = [];
  const paths: string[] = [];
  for (const screen of screens) {
    useStore.setState(screen.signedIn ? { token: 'first-paint', userInfo: null } : { token: null, userInfo: null });
    const host = document.createElement('div');
    document.body.appendChild(host);
    const root = createRoot(host);
    flushSync(() =>
      root.render(
        createElement(StyleProvider, { cache }, createElement(MemoryRouter, { initialEntries: [screen.path] }, createElement(App))),
      ),
    );
    // The first render is the first frame: what the frame shows once it is out (and its later
    // work) makes its styles at run time as before.
    if (!host.textContent?.includes(screen.shows))
      throw new Error(`first-paint styles: the first render of ${screen.path} does not show "${screen.shows}"`);
    const sheet = extractStyle(cache, { plain: true, types: ['style'], once: true });
    const map = MAP_RULE.exec(sheet);
    if (!map) throw new Error('first-paint styles: the kit wrote no map of its styles');
    sheets.push(sheet.slice(0, map.index));
    if (map[1]) paths.push(map[1]);
    root.unmount();
    host.remove();
  }
  return sheets.join('') + `.${MAP_CLASS}{content:"${paths.join(';')}";}`;
}
