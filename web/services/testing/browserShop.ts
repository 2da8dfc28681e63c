// A shop opened in a browser for page tests: the tab's storage empty, object addresses that can
// be read back, and the shop's folder a fake directory that outlives a new load of the app.
import { cleanup } from '@testing-library/react';
import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../files/ProjectFolderService';
import { FakeDir } from './fakeDirHandle';
import { installObjectUrls } from './objectUrl';

export function openBrowserShop() {
  sessionStorage.clear();
  localStorage.clear();
  const urls = installObjectUrls();
  const shop = new FakeDir('shop');
  __resetProjectFolderStateForTests(shop);
  useStore.setState({ currentProject: { id: 's', rootPath: 'shop', name: '店' } } as never);
  return {
    shop,
    urls,
    /** The bytes of the picture an object address shows. */
    bytesShown: async (url: string) => [...new Uint8Array(await urls.blobs.get(url)!.arrayBuffer())],
    /** A new load of the app: the page is gone with its object addresses and the folder caches. */
    reopenLater() {
      cleanup();
      for (const url of [...urls.blobs.keys()]) URL.revokeObjectURL(url);
      __resetProjectFolderStateForTests(shop);
    },
  };
}

export type BrowserShop = ReturnType<typeof openBrowserShop>;
