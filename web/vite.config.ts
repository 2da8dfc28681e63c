/// <reference types="vitest" />
import { defineConfig, type Plugin } from 'vite';
import type { OutputBundle, OutputChunk } from 'rollup';
import { TOKEN_KEY } from './shell/session';
import { OPEN_WITHOUT_TOKEN, RESET_FRAGMENT, startsOnSignIn } from './shell/login/links';
import { firstPaintStyles } from './build/firstPaintStylesPlugin';

// A start without a stored session at an address that shows the sign-in page shows that page
// first, which is a chunk of its own: the start page names that chunk and what it imports (beyond
// the entry's own files) as module preloads in that case, so that it is fetched and parsed beside
// the entry. The desktop start opens the shop list and fetches nothing more.
function preloadSignInPage(): Plugin {
  const page = '/shell/login/LoginPage.tsx';
  return {
    name: 'preload-sign-in-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle as OutputBundle | undefined;
        if (!bundle) return;
        const chunks = Object.values(bundle).filter((c): c is OutputChunk => c.type === 'chunk');
        const byName = new Map(chunks.map((c) => [c.fileName, c]));
        const closure = (start: OutputChunk[]) => {
          const seen = new Set<string>();
          const todo = [...start];
          while (todo.length) {
            const c = todo.pop()!;
            if (seen.has(c.fileName)) continue;
            seen.add(c.fileName);
            for (const f of c.imports) if (byName.has(f)) todo.push(byName.get(f)!);
          }
          return seen;
        };
        const login = chunks.find((c) => c.facadeModuleId?.endsWith(page));
        if (!login) throw new Error('sign-in page chunk not found in the build');
        const withEntry = closure(chunks.filter((c) => c.isEntry));
        const hrefs = [...closure([login])].filter((f) => !withEntry.has(f)).map((f) => '/' + f);
        const signInFirst =
          `(${startsOnSignIn.toString()})(location.pathname,location.hash,` +
          `${JSON.stringify(OPEN_WITHOUT_TOKEN)},${JSON.stringify(RESET_FRAGMENT)})`;
        const code =
          `try{if(!localStorage.getItem(${JSON.stringify(TOKEN_KEY)})&&${signInFirst})for(const h of ${JSON.stringify(hrefs)})` +
          `{const l=document.createElement('link');l.rel='modulepreload';l.crossOrigin='';l.href=h;document.head.appendChild(l)}}catch(e){}`;
        // Before the entry and the stylesheet: an inline script waits for the stylesheets above it.
        const at = html.indexOf('<script type="module"');
        if (at < 0) throw new Error('start page without its module script');
        return html.slice(0, at) + '<script>' + code + '</script>\n    ' + html.slice(at);
      },
    },
  };
}

// The component kit's form context, which every tooltip, dropdown and dialog reads, takes the form
// library's provider from the library's index, and that index sets up the whole library (fields,
// lists, validation) when it loads: the frame would carry all of it without showing a form. The
// context takes the provider from its own module instead, the same module the index hands on, so
// the forms of later pages share it and the first bundle carries no form code.
function formProviderAlone(): Plugin {
  return {
    name: 'form-provider-alone',
    enforce: 'pre',
    async resolveId(source, importer, options) {
      if (source !== 'rc-field-form' || !importer?.replace(/\\/g, '/').endsWith('/antd/es/form/context.js')) return null;
      const own = await this.resolve('rc-field-form/es/FormContext', importer, { ...options, skipSelf: true });
      if (!own) throw new Error("the form library's provider module was not found");
      return own;
    },
  };
}

export default defineConfig(({ mode }) => ({
  root: '.',
  base: '/',
  esbuild: { jsx: 'automatic' },
  plugins: [formProviderAlone(), preloadSignInPage(), firstPaintStyles()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        // React and the desktop kit's script interface in bundles of their own, preloaded beside the
        // entry. The component kit and the other libraries are left to the bundler: the entry takes
        // the components the first frame uses and each page's chunks take the rest, so the first
        // frame does not parse the whole kit.
        manualChunks(id) {
          if (id.includes('/web/host/')) return 'host-kit';
          if (/node_modules\/(react|react-dom|scheduler)\//.test(id)) return 'react';
          return undefined;
        },
      },
      onwarn(warning, warn) {
        // antd marks its modules "use client"; that is meaningless in a plain bundle.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  server: { host: '127.0.0.1', port: 5173 },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    setupFiles: ['./test-setup.ts'],
    testTimeout: 20000,
    // Each test file gets a fresh page context of its own, while the workers load jsdom and read
    // the libraries once instead of once per file. The benchmarks keep a process per file: they
    // set up a page address of their own.
    pool: mode === 'benchmark' ? 'forks' : 'vmThreads',
    // The page's build of the HTTP client, as in the browser; its server build pulls in form-data,
    // whose helpers a page context cannot load.
    alias: [{ find: /^axios$/, replacement: 'axios/dist/browser/axios.cjs' }],
  },
}));
