// A page's stored pictures shown again when it opens: the shop files it kept by their path are
// read back from the shop's folder, once, and put in place of those paths.
import { useEffect } from 'react';
import { needsReading, shownAddress } from './keptAddress';

/** The showable address of a stored one: itself unless it was read again; null when its file could not be read. */
export type ShownOf = (stored: string) => string | null;

/**
 * As the page opens: when any of `stored` is a shop file, reads them and hands `apply` the way from
 * a stored address to the shown one. `apply` puts the shown ones wherever the stored paths still
 * are, so pictures the seller added meanwhile stay.
 */
export function useShownAgain(stored: readonly string[], rootPath: string, apply: (shownOf: ShownOf) => void): void {
  useEffect(() => {
    const paths = [...new Set(stored.filter(needsReading))];
    if (!paths.length) return;
    let live = true;
    void Promise.all(paths.map((p) => shownAddress(p, rootPath))).then((shown) => {
      if (!live) return;
      const table = new Map(paths.map((p, i) => [p, shown[i] || null]));
      apply((u) => (table.has(u) ? table.get(u)! : u));
    });
    return () => {
      live = false;
    };
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
}

/** The same for a list state of addresses: pictures whose files are gone are left out. */
export function useShownListAgain(stored: readonly string[], rootPath: string, set: (update: (cur: string[]) => string[]) => void): void {
  useShownAgain(stored, rootPath, (shownOf) => set((cur) => cur.map(shownOf).filter((u): u is string => u !== null)));
}

/** The same for a list state of pictures that carry their address as `url`. */
export function useShownItemsAgain<T extends { url: string }>(stored: readonly T[], rootPath: string, set: (update: (cur: T[]) => T[]) => void): void {
  const withShown = (shownOf: ShownOf) => (it: T) => {
    const url = shownOf(it.url);
    return url === null ? [] : [url === it.url ? it : { ...it, url }];
  };
  useShownAgain(stored.map((it) => it.url), rootPath, (shownOf) => set((cur) => cur.flatMap(withShown(shownOf))));
}
