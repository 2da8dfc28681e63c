// A replica set reopened from its set file: every saved page back in screen order, each once, with
// the photos of its click; a page never drawn shown empty, one whose file is gone shown missing;
// a page of it drawn again with the product photo, or refused with nothing charged when the set
// records none.
import '../../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../../services/testing/fakeApi';
import { answerReadsHere, type FakeHost } from '../../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../../services/testing/pngFixture';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { SHOP_ROOT as ROOT, endSavingPageTest, startSavingPageTest } from '../../../services/testing/savingPageTest';
import { EMPTY_SLOT_TEXT, MISSING_FILE_TEXT } from '../../../kits/generation/sets';
import { EcommerceDetailReplica } from '../EcommerceDetailReplica';
import { TRANSFORM_MODE_CONFIGS } from '../modes';
import { readSavedSet } from './savedSets';

configure({ asyncUtilTimeout: 30000 });
vi.setConfig({ testTimeout: 90000 });

const CONFIG = TRANSFORM_MODE_CONFIGS.replica;
const FOLDER = 'gallery/xiangqingye-fuke';
const GROUP = 'repl-1765860000000-k3f9qz';
const STAGED = '用户数据/staging/detail-set-transform';
const MODELS = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 }];

let host: FakeHost;
let failed: boolean;

/**
 * The set file as the workbench leaves it after a run of four pages, written out of order by an
 * older writer: pages 1 and 4 saved, page 2 never drawn (and listed twice), page 3's file deleted.
 * With `photos` it records those of the click: a staged shop file (unless `staged` is false: the
 * page test sends nothing to the file server), an inline upload and a web address.
 */
function putSet(photos: boolean, staged = true) {
  for (const [name, shade] of [['复刻-第1页.png', 10], ['复刻-第4页.png', 40]] as const) host.put(ROOT, FOLDER, name, encodePng(solidImage(2, 2, [shade, 0, 0, 255])));
  host.put(ROOT, STAGED, 'p1.png', encodePng(solidImage(2, 2)));
  const header = {
    groupId: GROUP,
    title: '复刻-小店-replica-复刻-详情页-001',
    promptMode: 'replica',
    taskType: 'detail_page_replica',
    ...(photos
      ? {
          productImages: [
            ...(staged ? [{ role: 'product', index: 1, type: 'url', url: `${STAGED}/p1.png` }] : []),
            { role: 'product', index: 2, type: 'data-url-upload', url: '', embedded: true, note: '用户本地上传图片，未在元数据中写入base64内容' },
            { role: 'product', index: 3, type: 'url', url: 'https://cdn.test/p3.png' },
            // A copied set file cannot send the page outside the shop.
            { role: 'product', index: 4, type: 'url', url: '../other-shop/p4.png' },
          ],
          referenceImages: [{ role: 'reference', index: 1, type: 'url', url: 'https://cdn.test/r1.png' }],
        }
      : {}),
  };
  const images = [
    { positionId: 'page-4', positionLabel: '细节', fileName: '复刻-第4页.png', prompt: '第四页', taskId: '904', status: 'success', imageSeq: 4 },
    { positionId: 'page-2', positionLabel: '卖点', fileName: '', prompt: '', taskId: '', status: 'queued', imageSeq: 2 },
    { positionId: 'page-1', positionLabel: '首屏', fileName: '复刻-第1页.png', prompt: '第一页', taskId: '901', status: 'success', imageSeq: 1 },
    { positionId: 'page-3', positionLabel: '场景', fileName: '复刻-第3页.png', prompt: '第三页', taskId: '903', status: 'success', imageSeq: 3 },
    { positionId: 'page-2', positionLabel: '卖点', fileName: '', prompt: '', taskId: '', status: 'queued', imageSeq: 2 },
  ];
  host.put(ROOT, FOLDER, `_set_${GROUP}.json`, new TextEncoder().encode(JSON.stringify({ ...header, images })));
}

beforeEach(() => {
  ({ host } = startSavingPageTest({ models: MODELS, state: { pointsBalance: 1000 } }));
  answerReadsHere(host);
  failed = false;
  fakeApi.handler = (method, path, body) => {
    if (method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'detail_replica') return { task_id: 950, points_consumed: 20 };
    if (path === '/tasks/950/poll') return failed ? { status: 'failed', error: '余额不足' } : { status: 'running' };
    return {};
  };
});
afterEach(endSavingPageTest);

describe('reading a saved replica set', () => {
  it('gives every page once in screen order: the saved ones with their file, the empty and the missing one saying which they are', async () => {
    putSet(true);
    const set = await readSavedSet(ROOT, CONFIG, GROUP);
    expect(set.title).toBe('复刻-小店-replica-复刻-详情页-001');
    expect(set.slots.map((s) => [s.positionId, s.positionLabel, s.status, s.error])).toEqual([
      ['page-1', '首屏', 'success', undefined],
      ['page-2', '卖点', 'failed', EMPTY_SLOT_TEXT],
      ['page-3', '场景', 'failed', MISSING_FILE_TEXT],
      ['page-4', '细节', 'success', undefined],
    ]);
    expect(set.slots[0].versions).toEqual([expect.objectContaining({ fileName: '复刻-第1页.png', prompt: '第一页', url: expect.stringMatching(/^blob:/) })]);
    expect(set.slots[3].versions[0]).toMatchObject({ fileName: '复刻-第4页.png', localPath: `${ROOT}/${CONFIG.galleryPath}/复刻-第4页.png` });
    expect(set.slots[1].versions).toEqual([]);
  });

  it('brings back the photos of the click as they serve now, leaving out what the set could not record', async () => {
    putSet(true);
    const set = await readSavedSet(ROOT, CONFIG, GROUP);
    // The staged shop file at the file server's address of today; the inline upload was never recorded,
    // and a path out of the shop is not followed.
    expect(set.productImages).toEqual([expect.stringMatching(/^http:\/\/127\.0\.0\.1:47531\/.*p1\.png$/), 'https://cdn.test/p3.png']);
    expect(set.referenceImages).toEqual(['https://cdn.test/r1.png']);

    putSet(false);
    expect(await readSavedSet(ROOT, CONFIG, GROUP)).toMatchObject({ productImages: [], referenceImages: [] });
  });
});

describe('a saved replica set opened from its link', () => {
  const mount = () =>
    render(
      <MemoryRouter initialEntries={[`/ecommerce/detail-replica?loadSet=${GROUP}`]}>
        <AntApp>
          <EcommerceDetailReplica />
        </AntApp>
      </MemoryRouter>,
    );
  const card = (page: string) => document.querySelector(`[data-testid="set-card"][data-position="${page}"]`)!;
  const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && (c.body as { taskType?: string } | undefined)?.taskType === 'detail_replica');

  async function redrawPageOne() {
    fireEvent.contextMenu(card('page-1'));
    const item = await waitFor(() => {
      const found = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent?.startsWith('重绘'));
      expect(found).toBeTruthy();
      return found!;
    });
    fireEvent.click(item);
  }

  it.each([
    ['its set file records the photos of the click', true],
    ['its set file records none (an older set)', false],
  ])('%s: the pages shown as the file has them, a page drawn again with the photo or refused with nothing charged', async (_case, photos) => {
    putSet(photos, false);
    mount();
    await waitFor(() => expect([...document.querySelectorAll('[data-testid="set-card"]')].map((c) => c.getAttribute('data-position'))).toEqual(['page-1', 'page-2', 'page-3', 'page-4']));
    expect(['page-1', 'page-2', 'page-3', 'page-4'].map((p) => card(p).getAttribute('data-status'))).toEqual(['success', 'failed', 'failed', 'success']);
    // Never drawn is empty, not a missing picture; a deleted file is missing.
    expect(card('page-2').querySelector('[data-testid="set-card-missing"]')).toBeNull();
    expect(card('page-2').querySelector('[data-testid="set-card-empty"]')?.textContent).toBe(EMPTY_SLOT_TEXT);
    expect(card('page-3').querySelector('[data-testid="set-card-missing"]')?.textContent).toBe(MISSING_FILE_TEXT);
    expect(card('page-1').querySelector('img')).toBeTruthy();
    expect(!!document.querySelector('img[src="https://cdn.test/p3.png"]')).toBe(photos);

    await redrawPageOne();
    if (photos) {
      await waitFor(() => expect(drawingPosts()).toHaveLength(1));
      expect((drawingPosts()[0].body as { reference_images: unknown[] }).reference_images).toEqual([expect.objectContaining({ url: 'https://cdn.test/p3.png' })]);
      // The drawing ends (refused by the service) so that no run of this page is left open.
      failed = true;
      await waitFor(() => expect(card('page-1').getAttribute('data-status')).toBe('failed'));
      return;
    }
    expect(await screen.findByText('请先上传商品图：重新生成需要商品图')).toBeTruthy();
    await new Promise((r) => setTimeout(r, 300));
    expect(drawingPosts()).toHaveLength(0);
    expect(card('page-1').getAttribute('data-status')).toBe('success');
  });
});
