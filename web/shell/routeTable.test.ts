import { describe, expect, it } from 'vitest';
import { FEATURES, FEATURE_TASKS, ROUTES, ROUTE_TO_ENTRY_KEY, SWITCHED_FEATURES } from './routeTable';

const duplicates = (list: readonly unknown[]) => list.filter((v, i) => list.indexOf(v) !== i);

describe('the feature table keeps its derived lists whole', () => {
  it('gives each menu group, folder list and entry list distinct places', () => {
    const groups = [...new Set(FEATURES.flatMap((f) => (f.menu ? [f.menu.group] : [])))];
    for (const group of groups) expect(duplicates(FEATURES.filter((f) => f.menu?.group === group).map((f) => f.menu!.at)), group).toEqual([]);
    expect(duplicates(FEATURES.flatMap((f) => (f.gallery ? [f.gallery.at] : [])))).toEqual([]);
    expect(duplicates(FEATURES.flatMap((f) => (f.gallery ? [f.gallery.dir] : [])))).toEqual([]);
    expect(duplicates(SWITCHED_FEATURES.map((f) => f.entryAt))).toEqual([]);
    expect(SWITCHED_FEATURES.every((f) => typeof f.entryAt === 'number')).toBe(true);
  });

  it('puts every switched feature in a menu group behind its switch, as a page', () => {
    for (const f of SWITCHED_FEATURES) {
      expect(['image', 'video', 'process'], f.path).toContain(f.menu?.group);
      expect(ROUTES.some((r) => r.path === f.path && r.guard === 'shop'), f.path).toBe(true);
    }
    expect(duplicates(Object.values(ROUTE_TO_ENTRY_KEY))).toEqual([]);
  });

  it('names each task type once, with an endpoint or a built-in row', () => {
    expect(duplicates(FEATURE_TASKS.map((t) => t.type))).toEqual([]);
    expect(FEATURE_TASKS.filter((t) => !t.endpoint && !t.builtin)).toEqual([]);
    expect(duplicates(FEATURE_TASKS.flatMap((t) => (t.builtin ? [t.builtin[0]] : [])))).toEqual([]);
    const builtins = FEATURE_TASKS.filter((t) => t.builtin);
    expect(builtins.filter((t) => typeof t.builtinAt !== 'number').map((t) => t.type)).toEqual([]);
    expect(duplicates(builtins.map((t) => t.builtinAt))).toEqual([]);
  });
});
