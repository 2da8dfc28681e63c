// The component kit's styles in jsdom, made cheap without changing which style tags the page head
// holds, in which order, with which text.
//
// The kit writes each component's styles into a <style> tag of the page head, and every component
// that mounts writes its styles again: the kit's writer finds the tag by scanning every child of
// the head and compares the tag's text with the new styles. A browser does that in microseconds;
// jsdom builds a live list for each scan and serialises the tag for each compare, and with a few
// hundred tags in the head a page test spent a fifth of its time there. The writer below keeps the
// tags it wrote by key, with the text it gave them, and goes to the kit's own writer for
// everything else (a first write, a tag that was moved or removed, a nonce).
//
// The kit also drops a component's generated styles from its cache when the component's last
// instance unmounts, so each page a test mounts again builds every style anew from the theme. The
// styles of one key are the same each time they are built, and dropping them removes no tag (the
// kit removes tags only with its `autoClear`, which this app does not set), so the style entries
// stay in the cache: a remount takes them from there and writes them as before. Theme (token)
// entries are dropped as the kit does, since dropping those removes their tags.
import dynamicCSS from 'rc-util/lib/Dom/dynamicCSS';
import KitCache from '@ant-design/cssinjs/lib/Cache';

type Options = Parameters<typeof dynamicCSS.updateCSS>[2];

const kitUpdate = dynamicCSS.updateCSS;
const written = new Map<string, { tag: HTMLElement; css: string; container: ParentNode }>();

const markOf = (option: Options) => {
  const mark = option?.mark;
  if (!mark) return 'rc-util-key';
  return mark.startsWith('data-') ? mark : `data-${mark}`;
};
const containerOf = (option: Options): ParentNode => option?.attachTo ?? document.querySelector('head') ?? document.body;

dynamicCSS.updateCSS = (css: string, key: string, option: Options = {}) => {
  const mark = markOf(option);
  const container = containerOf(option);
  const id = `${mark}\n${key}`;
  const known = written.get(id);
  if (known && !option.csp?.nonce && known.container === container && known.tag.parentNode === container && known.tag.getAttribute(mark) === key) {
    if (known.css !== css) {
      known.tag.innerHTML = css;
      known.css = css;
    }
    return known.tag;
  }
  const tag = kitUpdate(css, key, option);
  written.set(id, { tag, css: tag.innerHTML, container });
  return tag;
};

// The kit's cache keys are the entry kind and its path joined by '%'; an entry is [users, value].
type Entry = [number, unknown] | null;
const STYLE_ENTRY = 'style%';
const kitOpUpdate = KitCache.prototype.opUpdate;
KitCache.prototype.opUpdate = function opUpdate(this: InstanceType<typeof KitCache>, path: string, update: (prev: Entry) => Entry) {
  if (!path.startsWith(STYLE_ENTRY)) return kitOpUpdate.call(this, path, update as never);
  return kitOpUpdate.call(this, path, ((prev: Entry) => update(prev) ?? (prev ? [0, prev[1]] : null)) as never);
};
