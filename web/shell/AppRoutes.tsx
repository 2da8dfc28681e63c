// The routes of the interface. Pages are found by name: a module "pages/<area>/<Page>.tsx"
// (default export, or an export named like the page) serves the route of that page; a route
// whose page is not part of the build shows the shared "not available yet" page.
import { lazy, useLayoutEffect, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { ROUTES, ROUTE_TO_ENTRY_KEY, type RouteRow } from './routeTable';
import { RequireAdmin, RequireEntry, RequireProject } from './guards';
import { LoginRoute } from './login/lazyLoginPage';

type PageModule = Record<string, unknown> & { default?: ComponentType };

// Pages load when they are first shown. The shop list is where the start lands (and the first page
// after sign-in): it comes with the entry, so the start paints it without a loading step.
const lazyPages = import.meta.glob<PageModule>(['../pages/*/*.tsx', '!../pages/**/*.test.tsx', '!../pages/*/ProjectsPage.tsx']);
const eagerPages = import.meta.glob<PageModule>('../pages/*/ProjectsPage.tsx', { eager: true });

function baseName(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1);
  return file.replace(/\.tsx$/, '');
}

function pickComponent(mod: PageModule, name: string): ComponentType | undefined {
  const candidate = (mod[name] ?? mod.default) as ComponentType | undefined;
  return typeof candidate === 'function' || (candidate && typeof candidate === 'object') ? candidate : undefined;
}

const placeholderFor = (row: RouteRow) =>
  lazy(() => import('../pages/placeholder/NotAvailable').then((m) => ({ default: () => <m.NotAvailablePage path={row.path} page={row.page} /> })));

const cache = new Map<string, ComponentType | LazyExoticComponent<ComponentType>>();

export function pageComponent(row: RouteRow): ComponentType | LazyExoticComponent<ComponentType> {
  const known = cache.get(row.page);
  if (known) return known;
  let component: ComponentType | LazyExoticComponent<ComponentType> | undefined;
  if (row.page === 'LoginPage') component = LoginRoute;
  if (!component) {
    const eager = Object.entries(eagerPages).find(([p]) => baseName(p) === row.page);
    if (eager) component = pickComponent(eager[1], row.page);
  }
  if (!component) {
    const entry = Object.entries(lazyPages).find(([p]) => baseName(p) === row.page && !p.includes('/placeholder/'));
    if (entry) {
      const load = entry[1];
      component = lazy(async () => {
        const mod = await load();
        const found = pickComponent(mod, row.page);
        if (!found) throw new Error(`page module ${entry[0]} has no component ${row.page}`);
        return { default: found };
      });
    }
  }
  if (!component) component = placeholderFor(row);
  cache.set(row.page, component);
  return component;
}

/**
 * Names the page on screen on the document (`data-page` of <html>) once it has rendered: while
 * the next page's code still loads, the router keeps the last page up, and its name with it.
 */
export function ShownPage({ page, children }: { page: string; children: ReactNode }) {
  useLayoutEffect(() => {
    document.documentElement.dataset.page = page;
  }, [page]);
  return <>{children}</>;
}

function guarded(row: RouteRow) {
  const Page = pageComponent(row);
  const page = (
    <ShownPage page={row.page}>
      <Page />
    </ShownPage>
  );
  if (row.guard === 'admin')
    return (
      <RequireProject>
        <RequireAdmin>{page}</RequireAdmin>
      </RequireProject>
    );
  if (row.guard === 'shop') {
    const inner = ROUTE_TO_ENTRY_KEY[row.path] ? <RequireEntry path={row.path}>{page}</RequireEntry> : page;
    return <RequireProject>{inner}</RequireProject>;
  }
  return page;
}

export function AppRoutes() {
  return (
    <Routes>
      {ROUTES.slice(0, 2).map((row) => (
        <Route key={row.path} path={row.path} element={guarded(row)} />
      ))}
      <Route path="/" element={<Navigate to="/projects" replace />} />
      {ROUTES.slice(2).map((row) => (
        <Route key={row.path} path={row.path} element={guarded(row)} />
      ))}
    </Routes>
  );
}
