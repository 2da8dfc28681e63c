// Where the gallery services learn the chosen shop when a caller names none.
export interface CurrentShop {
  id?: number | string;
  name: string;
  rootPath: string;
}

let resolver: () => CurrentShop | null = () => null;

export function setCurrentShopResolver(fn: () => CurrentShop | null): void {
  resolver = fn;
}

export function getCurrentShop(): CurrentShop | null {
  try {
    const shop = resolver();
    return shop && shop.rootPath ? shop : null;
  } catch {
    return null;
  }
}
