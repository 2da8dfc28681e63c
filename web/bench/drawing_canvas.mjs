// Drawing canvas speed in Chromium, one run, each against the plain work it wraps:
//  - a 300-disc brush stroke on a 4096 × 4096 mask with its one pointer-up PNG encode, against
//    the stroke alone;
//  - a 6 × 6 grid export of a 6000 × 4000 picture (36 PNGs), against one full-size encode.
//   PRAVEN_CHROMIUM=/usr/bin/chromium node web/bench/drawing_canvas.mjs
import { bundlePage, launchBrowser } from '../e2e/harness.mjs';

const code = await bundlePage('../bench/drawingCanvasPage.ts', 'DrawingBench');
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.setContent('<html><body></body></html>');
  await page.addScriptTag({ content: code });
  const run = (fn, arg) => page.evaluate(([f, a]) => window.DrawingBench[f](a), [fn, arg]);
  const strokeOnly = await run('stroke', false);
  const strokeEncoded = await run('stroke', true);
  const gridAll = await run('grid', false);
  const whole = await run('grid', true);
  const ms = (v) => `${v.toFixed(0)} ms`;
  console.log(`mask stroke 300 discs on 4096²: ${ms(strokeOnly)} alone, ${ms(strokeEncoded)} with the pointer-up encode (${(strokeEncoded / Math.max(strokeOnly, 0.01)).toFixed(1)}×)`);
  console.log(`grid 6×6 of 6000×4000: ${ms(gridAll)} for 36 cells, one full-size encode ${ms(whole)} (${(gridAll / whole).toFixed(2)}×)`);
} finally {
  await browser.close();
}
