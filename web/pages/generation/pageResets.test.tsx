// The reset buttons of the real pages: 3 s after a reset none of the page's keys is back in
// session storage (timed saves and queued updates included) and no other page lost a key.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import type { ReactElement } from 'react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('./gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { EcommerceDetailPage } from '../detail-page/EcommerceDetailPage';
import { EcommerceDetailInspiration } from '../detail-inspiration/EcommerceDetailInspiration';
import { EcommerceCompare } from '../simulated/EcommerceCompare';

configure({ asyncUtilTimeout: 20000 });

// Every page's keys, as a seller who used them all in one window leaves them.
const STORED: Record<string, string> = {
  'detailPage:fullState': JSON.stringify({ productImages: ['https://cdn.test/sofa.png'], analysisText: '【产品】布艺沙发', tasks: [] }),
  'detailPage:sessionParams': JSON.stringify({ platform: '京东' }),
  detail_page_product_images: JSON.stringify(['https://cdn.test/sofa.png']),
  'inspiration:params': JSON.stringify({ structurePresetId: 'classic', platform: '通用', fontStrategy: 'furniture-serif' }),
  'inspiration:tasks': JSON.stringify({ analysisResult: '【商品名称】实木餐桌', prompt: '北欧风', tasks: [] }),
  'inspiration:productImages': JSON.stringify(['https://cdn.test/table.png']),
  pm_compare: JSON.stringify({ layout: 'four-grid' }),
  'compare:slotImages': JSON.stringify({ a: 'https://cdn.test/a.png' }),
  'mainPoster:params': JSON.stringify({ aspectRatio: '3:4' }),
};

interface PageReset {
  page: string;
  ui: () => ReactElement;
  ownKey: (key: string) => boolean;
  /** A seller's edit that leaves a timed save or a queued update waiting. */
  edit: () => void;
  reset: () => HTMLElement;
  kept: Record<string, unknown>;
}

const PAGES: PageReset[] = [
  {
    page: 'super detail "刷新页面（F5）"',
    ui: () => <EcommerceDetailPage />,
    ownKey: (k) => k.startsWith('detailPage:') || k.startsWith('detail_page_'),
    edit: () => fireEvent.change(screen.getAllByRole('textbox')[0], { target: { value: '加厚坐垫' } }),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    kept: {},
  },
  {
    page: 'inspiration "刷新页面（F5）"',
    ui: () => <EcommerceDetailInspiration />,
    ownKey: (k) => k.startsWith('inspiration:'),
    edit: () => fireEvent.change(screen.getAllByRole('textbox')[0], { target: { value: '北欧风 原木色' } }),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    kept: { 'inspiration:params': { structurePresetId: 'control', platform: '淘宝', fontStrategy: 'modern-business' } },
  },
  {
    page: 'compare reset',
    ui: () => <EcommerceCompare />,
    ownKey: (k) => k.startsWith('compare:') || k === 'pm_compare',
    edit: () => fireEvent.click(screen.getByText('九宫格')),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
  },
];

beforeEach(() => {
  installObjectUrls();
  installFakeHost(createFakeHost());
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  fakeApi.handler = () => [];
  for (const [k, v] of Object.entries(STORED)) sessionStorage.setItem(k, v);
  useStore.setState({ runningTasks: [], currentProject: { rootPath: '/shops/s1', name: '我的店' } } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  cleanup();
  vi.restoreAllMocks();
});

describe('page resets', () => {
  it.each(PAGES)('$page: none of its keys but the kept ones 3 s later, every other page keeps its keys', async (row) => {
    render(
      <MemoryRouter>
        <AntApp>{row.ui()}</AntApp>
      </MemoryRouter>,
    );
    await waitFor(() => expect(row.reset()).toBeTruthy());
    vi.useFakeTimers();
    act(() => row.edit());
    act(() => void fireEvent.click(row.reset()));
    await act(async () => void vi.advanceTimersByTime(3000));

    const own = Object.keys(sessionStorage).filter(row.ownKey).sort();
    expect(own).toEqual(Object.keys(row.kept).sort());
    for (const [key, value] of Object.entries(row.kept)) expect(JSON.parse(sessionStorage.getItem(key)!)).toMatchObject(value as object);
    for (const [key, value] of Object.entries(STORED)) if (!row.ownKey(key)) expect(sessionStorage.getItem(key)).toBe(value);
  }, 60000);
});
