// The main paid buttons of the pages name their price in the one label form: a run of several
// submissions whose estimate failed for a part shows "?" rather than the sum of the other parts
// (the click would not charge that), and a large price is the plain number the service charges.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import type { ReactElement } from 'react';
import { apiClientModule, fakeApi } from '../../services/testing/fakeApi';
import { createFakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('./gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
// Every estimate of the page is the one under test.
const estimate: { total: number; primaryCost: number; llmCost: number; error?: string } = { total: 0, primaryCost: 0, llmCost: 0 };
vi.mock('../../services/tasks/pricing', async (orig) => ({ ...(await orig<object>()), useSubmissionCost: () => estimate }));

import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { ModelLibrary } from '../../pages/model-library/ModelLibrary';
import { EcommerceModelTryon } from '../../pages/model-tryon/EcommerceModelTryon';
import { EcommerceMainImage } from '../../pages/main-image/EcommerceMainImage';
import { WhiteBgPage } from '../../pages/white-background/WhiteBgPage';
import { EcommerceFeatureImage } from '../../pages/buyer-show/EcommerceFeatureImage';

configure({ asyncUtilTimeout: 20000 });

const PAGES: Array<{ page: string; ui: () => ReactElement; seed?: () => void; button: RegExp; label: (price: string) => string; pictures?: false }> = [
  { page: 'model library', ui: () => <ModelLibrary />, button: /^生成模特/, label: (p) => `生成模特（${p} 珀币）` },
  { page: 'try-on', ui: () => <EcommerceModelTryon />, button: /^生成展示图/, label: (p) => ` 张 / ${p} 珀币）` },
  // priced per picture: with none picked only the failed estimate is seen
  { page: 'white background', ui: () => <WhiteBgPage />, button: /^生成白底图/, label: (p) => `生成白底图（${p} 珀币）`, pictures: false },
  {
    page: 'main image',
    ui: () => <EcommerceMainImage />,
    seed: () => localStorage.setItem('qz_main_image_state', JSON.stringify({ product: { image: { id: 'p1', url: 'https://cdn.test/cup.png', type: 'product', weight: 1 }, drawingModel: '11' } })),
    button: /^生成 \d+ 方向/,
    label: (p) => `（${p} 珀币）`,
  },
];

const CASES = PAGES.flatMap((row) => [
  { ...row, name: 'a part of the run cannot be priced', set: { total: 1200, error: '选定的模型(ID=99)在配置中不存在' }, shown: '?' },
  ...(row.pictures === false ? [] : [{ ...row, name: 'a large price', set: { total: 1200 }, shown: '1200' }]),
]);

beforeEach(() => {
  installObjectUrls();
  installFakeHost(createFakeHost());
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  fakeApi.handler = async () => ({});
  useStore.setState({ runningTasks: [], pointsBalance: 100000, currentProject: { rootPath: '/shops/s1', name: '我的店' }, selectedDrawingModel: '11' } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('main buttons show their price in the one label form', () => {
  it.each(CASES)('$page, $name: shows $shown', async ({ ui, seed, button, label, set, shown }) => {
    Object.assign(estimate, { error: undefined }, set);
    seed?.();
    render(
      <MemoryRouter>
        <AntApp>{ui()}</AntApp>
      </MemoryRouter>,
    );
    await waitFor(() => {
      const b = screen.getAllByRole('button').find((x) => button.test((x.textContent ?? '').trim()));
      expect(b?.textContent?.trim()).toContain(label(shown));
    });
  }, 60000);
});

describe('a run the balance cannot pay is refused before the click', () => {
  it('the buyer show at a zero balance: its button refuses, says why under it and submits nothing', async () => {
    Object.assign(estimate, { error: undefined, total: 120 });
    useStore.setState({ pointsBalance: 0 });
    render(
      <MemoryRouter>
        <AntApp>
          <EcommerceFeatureImage />
        </AntApp>
      </MemoryRouter>,
    );
    const button = (await screen.findByTestId('buyer-generate')) as HTMLButtonElement;
    expect(button.textContent?.replace(/\s/g, '')).toBe('生成买家秀（120珀币）');
    expect(button.disabled).toBe(true);
    expect(screen.getByTestId('buyer-balance-short').textContent).toBe('珀币余额不足（当前 0 珀币）');
    fireEvent.click(button);
    await new Promise((r) => setTimeout(r, 100));
    expect(fakeApi.calls.filter((c) => c.method === 'POST' && /\/tasks\/submit/.test(c.path))).toEqual([]);
    // paid for, the same button runs
    useStore.setState({ pointsBalance: 120 });
    await waitFor(() => expect(button.disabled).toBe(false));
    expect(screen.queryByTestId('buyer-balance-short')).toBeNull();
  }, 60000);
});
