// Where the gallery services learn the chosen shop when a caller names none.
import { useStore } from '../../shell/store';

export interface CurrentShop {
  id?: number | string;
  name: string;
  rootPath: string;
}

const fromStore = (): CurrentShop | null => {
  const p = useStore.getState().currentProject;
  return p ? { id: p.id, name: String(p.name ?? ''), rootPath: String(p.rootPath ?? '') } : null;
};

let resolver: () => CurrentShop | null = fromStore;

/** Replaces the source of the chosen shop (tests); null restores the store. */
export function setCurrentShopResolver(fn: (() => CurrentShop | null) | null): void {
  resolver = fn ?? fromStore;
}

export function getCurrentShop(): CurrentShop | null {
  try {
    const shop = resolver();
    return shop && shop.rootPath ? shop : null;
  } catch {
    return null;
  }
}
