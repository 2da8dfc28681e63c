// Shared setup of the account end-to-end files: one stand-in and browser per file, pages opened
// signed in with a shop chosen, and the folder their screenshots go to.
import { after, before } from 'node:test';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, startStack } from './harness.mjs';

export const SHOTS = process.env.PRAVEN_SHOTS_DIR || join(ROOT, 'build', 'test-logs', 'account-shots');
const SHOP = { id: 'shop-e2e', name: '测试店铺', rootPath: '/tmp/praven-e2e-shop' };

/** The file's stack; set by the hooks of useAccountStack(). */
export let stack;

/** Starts the stack before the file's tests and stops it after them. */
export function useAccountStack() {
  before(async () => {
    stack = await startStack();
    mkdirSync(SHOTS, { recursive: true });
  });
  after(async () => {
    await stack?.stop();
  });
}

/** Signs in, chooses the test shop, runs `beforeOpen` if given, then opens the path. */
export async function openWithShop(page, user, path, beforeOpen) {
  const answer = await stack.openSignedIn(page, user, '/login');
  await page.evaluate((shop) => localStorage.setItem('qz_current_project', JSON.stringify(shop)), SHOP);
  if (beforeOpen) await beforeOpen(page, answer);
  await page.goto(stack.baseUrl + path);
  return answer;
}
