// The browser-mode shop the Chromium end-to-end files share: a seller with points, a page signed
// in with the test shop kept in the origin's private file system, opening a page of the app, and
// reading and writing the shop's files from the page.
//
//   const { login } = await sellerWithPoints(stack, 100000);
//   page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
//   await signInWithShop(stack, page, login, await bundlePage('gallery_e2e_page.ts', 'GalleryE2E'));
//   await openApp(stack, page, '/ecommerce/detail-page', 'detail-page');
//   const shop = shopFiles(page);
//   await shop.list('功能图/超能详情');

/** The folder of the test shop in the origin's private file system. */
export const SHOP_ROOT = 'shop-e2e';
const SHOP = { id: 'e2e', name: '测试店铺', rootPath: SHOP_ROOT };

/** Registers a seller, gives it `points`, and signs it in through the API; answers {user, login}. */
export async function sellerWithPoints(stack, points) {
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: points, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  return { user, login: await stack.login(user) };
}

/**
 * Leaves `page` signed in as the `login` answer with the test shop chosen, its private folder set
 * up by the gallery helper bundle `helperCode` (nothing of the app is loaded yet).
 */
export async function signInWithShop(stack, page, login, helperCode) {
  await page.goto(stack.baseUrl + '/__control/health');
  await page.setContent('<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>');
  await page.evaluate(
    ({ token, userInfo, shop }) => {
      localStorage.clear();
      localStorage.setItem('qz_token', token);
      localStorage.setItem('qz_user_info', JSON.stringify(userInfo));
      localStorage.setItem('qz_current_project', JSON.stringify(shop));
    },
    { token: login.access_token, userInfo: login.user, shop: SHOP },
  );
  await page.addScriptTag({ content: helperCode });
  await page.evaluate(() => window.galleryE2E.setup('e2e'));
}

/**
 * Opens `path` of the app and waits for the element `testId`. The whole app loads first, which on
 * a busy machine can take a while, so a first time-out is given one more load; the second says
 * what the page reported (and keeps a screenshot at `failShot` where given).
 */
export async function openApp(stack, page, path, testId, { failShot } = {}) {
  for (let attempt = 0; ; attempt++) {
    await page.goto(stack.baseUrl + path);
    try {
      await page.getByTestId(testId).waitFor({ timeout: 60000 });
      return;
    } catch (e) {
      if (attempt > 0) {
        if (failShot) await page.screenshot({ path: failShot, timeout: 20000 }).catch((x) => console.log('no screenshot of the failed start:', String(x).slice(0, 200)));
        const errors = page.consoleLines?.filter((l) => l.startsWith('error')).slice(0, 5).join(' | ') ?? '';
        const text = await page.evaluate(() => document.body.innerText.slice(0, 300)).catch((x) => 'eval failed ' + x);
        throw new Error(`the page did not open (${page.url()}): ${page.pageErrors?.join(' | ')} ${errors} ${text}`, { cause: e });
      }
    }
  }
}

/** Reads and writes of the test shop's files (paths as on disk, below the shop), run in the open page. */
export function shopFiles(page) {
  const readJsonOnce = (path) =>
    page.evaluate(
      async ({ root, p }) => {
        const parts = p.split('/').filter(Boolean);
        const name = parts.pop();
        let h = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
        for (const seg of parts) h = await h.getDirectoryHandle(seg);
        return JSON.parse(await (await (await h.getFileHandle(name)).getFile()).text());
      },
      { root: SHOP_ROOT, p: path },
    );
  return {
    /** The names in a folder, sorted; `missing` (none) when the folder does not exist. */
    list(path, { missing = [] } = {}) {
      return page.evaluate(
        async ({ root, p, missing }) => {
          let h = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
          for (const seg of p.split('/').filter(Boolean)) {
            try {
              h = await h.getDirectoryHandle(seg);
            } catch {
              return missing;
            }
          }
          const out = [];
          for await (const [name] of h.entries()) out.push(name);
          return out.sort();
        },
        { root: SHOP_ROOT, p: path, missing },
      );
    },
    /** The file's JSON; a file the page is writing at that moment is read again (for up to 10 s). */
    async readJson(path) {
      for (let attempt = 0; ; attempt++) {
        try {
          return await readJsonOnce(path);
        } catch (e) {
          if (attempt >= 40) throw e;
          await new Promise((r) => setTimeout(r, 250));
        }
      }
    },
    /** Writes a file, making its folders; `content` is an array of byte values or a text. */
    writeFile(path, content) {
      return page.evaluate(
        async ({ root, p, content }) => {
          const parts = p.split('/').filter(Boolean);
          const name = parts.pop();
          let h = await (await navigator.storage.getDirectory()).getDirectoryHandle(root);
          for (const seg of parts) h = await h.getDirectoryHandle(seg, { create: true });
          const w = await (await h.getFileHandle(name, { create: true })).createWritable();
          await w.write(typeof content === 'string' ? content : new Uint8Array(content));
          await w.close();
        },
        { root: SHOP_ROOT, p: path, content },
      );
    },
  };
}
