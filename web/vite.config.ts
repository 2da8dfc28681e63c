/// <reference types="vitest" />
import { defineConfig } from 'vite';

export default defineConfig({
  root: '.',
  base: '/',
  esbuild: { jsx: 'automatic' },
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
  },
});
