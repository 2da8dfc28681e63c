import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter, useLocation, useNavigate } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
const loadSetFromManifest = vi.fn();
vi.mock('../../kits/generation/sets', async (original) => ({ ...(await original<object>()), loadSetFromManifest: (...a: unknown[]) => loadSetFromManifest(...a) }));

import { useStore } from '../../shell/store';
import { EcommerceDetailPage } from './EcommerceDetailPage';

const slot = (n: number) => ({
  positionId: `pos-${n}`,
  positionLabel: `位置 ${n + 1}`,
  taskId: 0,
  status: 'success',
  versions: [{ url: `blob:${n}`, localPath: `/shop/功能图/超能详情/${n}.png`, createdAt: '2026-01-01T00:00:00.000Z' }],
  currentVersion: 0,
});

let go: (to: string) => void = () => {};
let where = '';
function Probe() {
  const navigate = useNavigate();
  go = navigate;
  where = useLocation().search;
  return null;
}

beforeEach(() => {
  fakeApi.handler = () => ({});
  sessionStorage.clear();
  loadSetFromManifest.mockReset();
  useStore.setState({ currentProject: { id: 's', name: '详情店', rootPath: '/shop' } } as never);
});
afterEach(() => cleanup());

describe('super detail page', () => {
  it('loads a set the gallery hands over while the page is already open, and drops the query', async () => {
    loadSetFromManifest.mockImplementation(async ({ groupId }: { groupId: string }) => ({ groupId, manifest: { groupId, images: [] }, slots: [slot(0), slot(1)] }));
    render(
      <MemoryRouter initialEntries={['/ecommerce/detail-page']}>
        <AntApp>
          <EcommerceDetailPage />
          <Probe />
        </AntApp>
      </MemoryRouter>,
    );
    await screen.findByText('设置参数并生成后，套图将在此显示', undefined, { timeout: 10000 });
    expect(loadSetFromManifest).not.toHaveBeenCalled();

    // what the gallery's "加载到编辑区" does: the same route with the set's id
    act(() => go('/ecommerce/detail-page?loadSet=dt-1700000000000-abc123'));
    expect((await screen.findAllByTestId('set-card-label', undefined, { timeout: 10000 })).map((e) => e.textContent)).toEqual(['位置 1', '位置 2']);
    expect(loadSetFromManifest).toHaveBeenCalledWith(expect.objectContaining({ root: '/shop', groupId: 'dt-1700000000000-abc123' }));
    expect(where).toBe('');
    expect(screen.getByTestId('group-tag').textContent).toBe('#0-abc123');
  }, 60000); // the whole page renders: slow on a busy machine
});
