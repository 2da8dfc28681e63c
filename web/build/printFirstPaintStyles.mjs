// Runs firstPaintStyles.tsx through the bundler's module loader (the interface's sources as the
// build sees them, the libraries as Node loads them) and prints its style sheet.
// The kit names its classes and hashes as in the built interface only in production mode.
process.env.NODE_ENV = 'production';
const { createServer } = await import('vite');
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const server = await createServer({
  root,
  configFile: false,
  logLevel: 'error',
  appType: 'custom',
  esbuild: { jsx: 'automatic' },
  server: { middlewareMode: true, hmr: false, ws: false, fs: { strict: false } },
  optimizeDeps: { noDiscovery: true, include: [] },
});
let css;
try {
  const { firstPaintStyles } = await server.ssrLoadModule('/build/firstPaintStyles.tsx');
  css = await firstPaintStyles();
} finally {
  await server.close();
}
// The rendered screens leave timers behind: the process ends once the sheet is out (a pipe takes
// it asynchronously).
process.stdout.write(css, () => process.exit(0));
