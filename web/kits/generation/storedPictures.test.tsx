// In a browser, the pages that keep their uploaded pictures in the tab's storage store the staged
// files' paths, not the object addresses that die with the page, and show the pictures again
// from the shop folder when opened anew; what cannot be shown any more is left out.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import type { ComponentType } from 'react';
import { apiClientModule } from '../../services/testing/fakeApi';
import { openBrowserShop, type BrowserShop } from '../../services/testing/browserShop';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('./gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../pages/video/components/MassGalleryPanel', () => ({ MassGalleryPanel: () => null }));
// The outpaint preview draws on a canvas, which jsdom has not; the picture it is given shows.
vi.mock('../../pages/expand/components/OutpaintPreview', () => ({
  OutpaintPreview: ({ imageUrl }: { imageUrl: string }) => <div data-testid="outpaint-preview">{imageUrl && <img src={imageUrl} alt="" />}</div>,
}));
vi.mock('../../services/files/canvasImage', async (importOriginal) => ({ ...(await importOriginal<object>()), loadImageSize: async () => ({ width: 40, height: 30 }) }));
// jsdom has no canvas: a picture's PNG is its own bytes.
vi.mock('../../services/files/imageExif', async (importOriginal) => {
  const pngOf = async (blob: Blob) => {
    let text = '';
    for (const b of new Uint8Array(await blob.arrayBuffer())) text += String.fromCharCode(b);
    return 'data:image/png;base64,' + btoa(text);
  };
  return {
    ...(await importOriginal<object>()),
    fileToPngDataUrl: pngOf,
    normalizeReferenceImageWithExif: async (blob: Blob) => ({ dataUrl: await pngOf(blob), resized: false, width: 1, height: 1, originalWidth: 1, originalHeight: 1, bytes: blob.size }),
  };
});

import { __resetStudioStateForTests } from '../../pages/video/studio/studioStore';
import { WhiteBgPage } from '../../pages/white-background/WhiteBgPage';
import { EcommerceFeatureImage } from '../../pages/buyer-show/EcommerceFeatureImage';
import { ModelLibrary } from '../../pages/model-library/ModelLibrary';
import { EcommerceModelTryon } from '../../pages/model-tryon/EcommerceModelTryon';
import { ImageToVideo } from '../../pages/video/ImageToVideo';
import { AllPowerDrawing } from '../../pages/all-power-drawing/AllPowerDrawing';
import { DetailText } from '../../pages/analysis/DetailText';
import { ImageAnalysis } from '../../pages/analysis/ImageAnalysis';
import { EcommerceExpand } from '../../pages/expand/EcommerceExpand';
import { EcommerceDetailReplica } from '../../pages/detail-transform/EcommerceDetailReplica';
import { EcommerceMainImage } from '../../pages/main-image/EcommerceMainImage';
import { EcommerceMainPoster } from '../../pages/main-poster/EcommerceMainPoster';
import { EcommerceDetailInspiration } from '../../pages/detail-inspiration/EcommerceDetailInspiration';
import { EcommerceDetailPage } from '../../pages/detail-page/EcommerceDetailPage';
import { __resetDetailStateForTests } from '../../pages/detail-page/pageStore';

configure({ asyncUtilTimeout: 10000 });

const KEPT = 'https://cdn.test/kept.png';
const DEAD = 'blob:http://localhost/dead';

interface StoringPage {
  name: string;
  ui: ComponentType;
  /** The staging folder of the page's uploads. */
  folder: string;
  /** The test id around the pictures (and their upload control, unless `input` or `dropOn` names it). */
  scope: string;
  /** The test id of the file input, when it is not in the scope. */
  input?: string;
  /** The test id of the place files are dropped on (in the scope or the scope itself) in place of a file input. */
  dropOn?: string;
  key: string;
  /** The stored addresses read from the stored value. */
  stored: (value: unknown) => string[];
  /** The stored value holding these addresses. */
  storedAs: (urls: string[]) => string;
  /** The page keeps one picture, not a list. */
  single?: boolean;
  /** The page keeps its memory in the browser's lasting storage, not the tab's. */
  lasting?: boolean;
}

const GRID_ADD = 'image-grid-add';
const list = (v: unknown) => v as string[];
const items = (v: unknown) => (v as Array<{ url: string }>).map((it) => it.url);
const asList = (urls: string[]) => JSON.stringify(urls);
const asItems = (role: string) => (urls: string[]) => JSON.stringify(urls.map((url, i) => ({ id: `${role}-${i}`, url, name: `${i}.png`, role, type: 'style' })));

const PAGES: StoringPage[] = [
  { name: '白底图', ui: WhiteBgPage, folder: 'white-bg', scope: 'white-bg-sources', dropOn: GRID_ADD, key: 'pm_white-bg:sourceImages', stored: list, storedAs: asList },
  { name: '买家秀', ui: EcommerceFeatureImage, folder: 'buyer-show', scope: 'buyer-product-grid', dropOn: GRID_ADD, key: 'buyerShow:productImages', stored: list, storedAs: asList },
  { name: '模特系统', ui: ModelLibrary, folder: 'model-system', scope: 'model-references', dropOn: GRID_ADD, key: 'pm_model-system:referenceImages', stored: list, storedAs: asList },
  { name: '模特与展示', ui: EcommerceModelTryon, folder: 'model-tryon', scope: 'tryon-products', dropOn: GRID_ADD, key: 'modelTryon:productImages', stored: items, storedAs: asItems('product') },
  { name: '图生视频', ui: ImageToVideo, folder: 'image-to-video', scope: 'product-card', key: 'imageToVideo:productImages', stored: list, storedAs: asList },
  { name: '全能绘图', ui: AllPowerDrawing, folder: 'all-power-drawing', scope: 'asset-strip', key: 'allpower:assets', stored: items, storedAs: asItems('style') },
  { name: '详情页文字', ui: DetailText, folder: 'detail-text', scope: 'detail-text-panel', key: 'detailText:productImage', stored: (v) => [String(v)], storedAs: (urls) => urls[0], single: true },
  { name: '图片分析', ui: ImageAnalysis, folder: 'image-analysis', scope: 'analysis-drop', dropOn: 'analysis-drop', key: 'pm_image-analysis_image', stored: (v) => [String(v)], storedAs: (urls) => JSON.stringify(urls[0]), single: true },
  {
    name: '详情页-复刻',
    ui: EcommerceDetailReplica,
    folder: 'detail-set-transform',
    scope: 'product-images',
    input: 'product-images-input',
    key: 'detailReplica:tasks',
    stored: (v) => (v as { productImages: string[] }).productImages,
    storedAs: (urls) => JSON.stringify({ productImages: urls }),
  },
  {
    name: '智能拓图',
    ui: EcommerceExpand,
    folder: 'expand',
    scope: 'outpaint-preview',
    input: 'expand-file',
    key: 'expand:imageState',
    stored: (v) => [(v as { imageUrl: string }).imageUrl],
    storedAs: (urls) => JSON.stringify({ imageUrl: urls[0], originalFilePath: 'cup.png', originalSize: { width: 40, height: 30 }, resultImage: null }),
    single: true,
  },
  { name: '主图海报', ui: EcommerceMainPoster, folder: 'main-poster', scope: 'poster-product-grid', dropOn: GRID_ADD, key: 'mainPoster:productImages', stored: list, storedAs: asList },
  { name: '灵感与创意', ui: EcommerceDetailInspiration, folder: 'detail-inspiration', scope: 'insp-product-grid', dropOn: GRID_ADD, key: 'inspiration:productImages', stored: list, storedAs: asList },
  { name: '超能详情', ui: EcommerceDetailPage, folder: 'detail-page', scope: 'product-slot-0', key: 'detail_page_product_images', stored: list, storedAs: asList },
  {
    name: '超能主图',
    ui: EcommerceMainImage,
    folder: 'ecommerce-main-image',
    scope: 'product-column',
    key: 'qz_main_image_state',
    stored: (v) => [(v as { product: { image: { url: string } | null } }).product.image?.url ?? ''],
    storedAs: (urls) => JSON.stringify({ product: { image: { id: 'p', url: urls[0], type: 'product', weight: 1 } } }),
    single: true,
    lasting: true,
  },
];

let browser: BrowserShop;

const picture = (...bytes: number[]) => new File([new Uint8Array([137, 80, 78, 71, ...bytes])], 'cup.png', { type: 'image/png' });
const storageOf = (p: StoringPage) => (p.lasting ? localStorage : sessionStorage);
const shown = (p: StoringPage) => [...new Set([...screen.getByTestId(p.scope).querySelectorAll('img')].map((img) => img.getAttribute('src') ?? ''))];

function storedOf(p: StoringPage): string[] {
  const raw = storageOf(p).getItem(p.key);
  if (raw === null) return [];
  let value: unknown = raw;
  try {
    value = JSON.parse(raw);
  } catch {
    /* kept as plain text */
  }
  return p.stored(value).filter(Boolean);
}

function mount(p: StoringPage) {
  const Page = p.ui;
  render(
    <MemoryRouter>
      <AntApp>
        <Page />
      </AntApp>
    </MemoryRouter>,
  );
}

async function upload(p: StoringPage, file: File) {
  const scope = await screen.findByTestId(p.scope);
  await act(async () => {
    if (p.dropOn) {
      const target = scope.dataset.testid === p.dropOn ? scope : within(scope).getByTestId(p.dropOn);
      fireEvent.drop(target, { dataTransfer: { files: [file], types: ['Files'] } });
    } else {
      const input = p.input ? screen.getByTestId(p.input) : scope.querySelector('input[type=file]')!;
      fireEvent.change(input, { target: { files: [file] } });
    }
  });
}

/** A new load of the app, which also forgets the pages' live state. */
function reopenLater() {
  browser.reopenLater();
  __resetStudioStateForTests();
  __resetDetailStateForTests();
}

beforeEach(() => {
  browser = openBrowserShop();
  __resetStudioStateForTests();
  __resetDetailStateForTests();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe.each(PAGES)('$name: uploaded pictures in a browser', (p) => {
  it('stores the staged path and shows the picture again from the shop folder on a new load', { timeout: 60000 }, async () => {
    mount(p);
    await upload(p, picture(7));
    await waitFor(() => expect(shown(p)).toHaveLength(1));
    const [live] = shown(p);
    expect(live).toMatch(/^blob:/);
    // the page may store after a pause
    await waitFor(() => expect(storedOf(p)).toHaveLength(1), { timeout: 5000 });
    const [path] = storedOf(p);
    expect(path.startsWith(`用户数据/staging/${p.folder}/`)).toBe(true);
    expect(browser.shop.at(path)).toBeTruthy();

    reopenLater();
    mount(p);
    await waitFor(() => expect(shown(p)[0]).toMatch(/^blob:/));
    const [again] = shown(p);
    expect(again).not.toBe(live);
    expect(await browser.bytesShown(again)).toEqual([137, 80, 78, 71, 7]);
    expect(shown(p)).toHaveLength(1);
    expect(storedOf(p)).toEqual([path]);
  });

  it('leaves out a staged picture whose file is gone and an object address of an earlier page', { timeout: 60000 }, async () => {
    const seeds = [`用户数据/staging/${p.folder}/gone-000000.png`, KEPT, DEAD];
    for (const stored of p.single ? seeds.map((s) => [s]) : [seeds]) {
      storageOf(p).setItem(p.key, p.storedAs(stored));
      mount(p);
      const expected = stored.includes(KEPT) ? [KEPT] : [];
      await waitFor(() => expect(shown(p)).toEqual(expected));
      reopenLater();
    }
  });
});
