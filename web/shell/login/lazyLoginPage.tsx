// The sign-in page is a chunk of its own: a signed-in start does not parse its forms. A start
// without a session fetches it beside the entry (the start page's preload hint) and renders once
// it is there, so the page never paints empty or behind a spinner.
import { lazy, type ComponentType } from 'react';

let loaded: ComponentType | undefined;
let pending: Promise<ComponentType> | undefined;

export function preloadLoginPage(): Promise<ComponentType> {
  pending ??= import('./LoginPage').then(
    (m) => (loaded = m.LoginPage),
    (error: unknown) => {
      pending = undefined; // a failed fetch is tried again when the page is shown
      throw error;
    },
  );
  return pending;
}

const LazyLoginPage = lazy(() => preloadLoginPage().then((component) => ({ default: component })));

export function LoginRoute() {
  const Page = loaded;
  return Page ? <Page /> : <LazyLoginPage />;
}
