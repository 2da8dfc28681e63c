// In a browser, the fusion page's uploaded product and background pictures are staged into the
// shop's folder; the page stores their paths, not the object addresses that die with the page,
// and shows them again from the folder when it is opened anew.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { apiClientModule } from '../../services/testing/fakeApi';
import { openBrowserShop, type BrowserShop } from '../../services/testing/browserShop';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
// jsdom has no canvas: a picture's PNG is its own bytes.
vi.mock('../../services/files/imageExif', () => ({
  fileToPngDataUrl: async (blob: Blob) => {
    let text = '';
    for (const b of new Uint8Array(await blob.arrayBuffer())) text += String.fromCharCode(b);
    return 'data:image/png;base64,' + btoa(text);
  },
}));

import { useStore } from '../../shell/store';
import { EcommerceFusion } from './EcommerceFusion';

configure({ asyncUtilTimeout: 10000 });

const STAGED = '用户数据/staging/ecommerce-fusion';
let browser: BrowserShop;

const picture = (name: string, ...bytes: number[]) => new File([new Uint8Array([137, 80, 78, 71, ...bytes])], name, { type: 'image/png' });
const tiles = (grid: string) => within(screen.getByTestId(grid)).queryAllByTestId('image-grid-tile').map((t) => t.querySelector('img')!.getAttribute('src') ?? '');
const stored = (key: string): string[] => JSON.parse(sessionStorage.getItem(key) ?? 'null');

function mount() {
  render(
    <MemoryRouter>
      <AntApp>
        <EcommerceFusion />
      </AntApp>
    </MemoryRouter>,
  );
}

async function drop(grid: string, file: File) {
  await act(async () => {
    fireEvent.drop(within(screen.getByTestId(grid)).getByTestId('image-grid-add'), { dataTransfer: { files: [file], types: ['Files'] } });
  });
}

beforeEach(() => {
  browser = openBrowserShop();
  useStore.getState().clearProductFusionTasks?.();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('fusion pictures in a browser', { timeout: 60000 }, () => {
  it('stores the staged paths and shows the pictures again from the shop folder on a new load', async () => {
    mount();
    await drop('fusion-products', picture('chair.png', 1));
    await drop('fusion-backgrounds', picture('room.png', 2));
    await waitFor(() => expect(tiles('fusion-backgrounds')).toHaveLength(1));
    const [product] = tiles('fusion-products');
    expect(product).toMatch(/^blob:/);

    const kept = [...stored('productFusion:productImages'), ...stored('productFusion:backgroundImages')];
    expect(kept).toHaveLength(2);
    for (const path of kept) {
      expect(path.startsWith(STAGED + '/')).toBe(true);
      expect(browser.shop.at(path)).toBeTruthy();
    }
    await waitFor(() => expect(JSON.parse(sessionStorage.getItem('productFusion:tasks') ?? '{}').productImages).toEqual(stored('productFusion:productImages')));

    browser.reopenLater();
    mount();
    await waitFor(() => expect(tiles('fusion-products')[0]).toMatch(/^blob:/));
    await waitFor(() => expect(tiles('fusion-backgrounds')[0]).toMatch(/^blob:/));
    const [shownProduct, shownBackground] = [tiles('fusion-products')[0], tiles('fusion-backgrounds')[0]];
    expect(shownProduct).not.toBe(product);
    expect(await browser.bytesShown(shownProduct)).toEqual([137, 80, 78, 71, 1]);
    expect(await browser.bytesShown(shownBackground)).toEqual([137, 80, 78, 71, 2]);
    expect(screen.getByText('商品图（1/8）')).toBeTruthy();
    // what the page stores stays the paths
    expect(stored('productFusion:productImages')).toEqual([kept[0]]);
  });

  it('drops a staged picture whose file is gone and an object address left from an earlier page', async () => {
    sessionStorage.setItem('productFusion:productImages', JSON.stringify([`${STAGED}/gone-000000.png`, 'https://cdn.test/kept.png']));
    sessionStorage.setItem('productFusion:backgroundImages', JSON.stringify(['blob:http://localhost/dead']));
    mount();
    await waitFor(() => expect(tiles('fusion-products')).toEqual(['https://cdn.test/kept.png']));
    expect(tiles('fusion-backgrounds')).toEqual([]);
  });
});
