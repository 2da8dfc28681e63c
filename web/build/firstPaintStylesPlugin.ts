// Build step: the component kit's styles of the first screens go into the start page as one style
// sheet (see firstPaintStyles.tsx), ahead of the interface's own sheet so that it still overrides
// the kit's rules as before. They are made in a process of their own, beside the bundling.
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

const printer = fileURLToPath(new URL('./printFirstPaintStyles.mjs', import.meta.url));

function printStyles(): Promise<string> {
  return new Promise((resolve, reject) =>
    execFile(process.execPath, [printer], { maxBuffer: 64 * 1024 * 1024, timeout: 300_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`the first screens' styles could not be made: ${stderr || error.message}`));
      else if (!stdout.includes('.data-ant-cssinjs-cache-path{content:"')) reject(new Error("the first screens' styles came without their map: " + stdout.slice(0, 300) + stderr.slice(0, 300)));
      else resolve(stdout);
    }),
  );
}

export function firstPaintStyles(): Plugin {
  let styles: Promise<string> | undefined;
  return {
    name: 'first-paint-styles',
    apply: 'build',
    buildStart() {
      styles = printStyles();
      styles.catch(() => {}); // reported where it is awaited
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html) {
        const css = await (styles ?? printStyles());
        const at = html.indexOf('<link rel="stylesheet"');
        if (at < 0) throw new Error("start page without the interface's style sheet");
        return html.slice(0, at) + '<style data-first-paint>' + css.replace(/<\/style/gi, '<\\/style') + '</style>\n    ' + html.slice(at);
      },
    },
  };
}
