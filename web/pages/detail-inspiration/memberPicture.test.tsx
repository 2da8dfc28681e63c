import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { EcommerceDetailInspiration } from './EcommerceDetailInspiration';
import { emptySession, loadSession, saveSession, type InspirationSlot } from './state';

const ORIGIN = 'https://cdn.test/result-hero.png';

// What the page holds for a screen that finished while its save failed: the picture shown from
// its own bytes, the service address beside it, no saved file.
const unsaved: InspirationSlot = {
  positionId: 'hero',
  positionLabel: '首屏海报',
  taskId: 81,
  status: 'success',
  currentVersion: 0,
  error: '图片生成成功，但保存到本地失败',
  versions: [{ url: 'blob:test/9', originUrl: ORIGIN, createdAt: '2026-01-01T00:00:00.000Z', prompt: '首屏' }],
};

beforeEach(() => {
  installFakeHost(createFakeHost());
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  fakeApi.handler = () => ({});
  useStore.setState({ runningTasks: [], currentProject: { id: 's', rootPath: '/shops/s1', name: '小店' } } as never);
});
afterEach(() => cleanup());

describe('a finished screen that is not saved yet', () => {
  it('keeps its service address through the stored session the page reloads on finishing', () => {
    saveSession({ ...emptySession(), tasks: [unsaved] });
    expect(loadSession(true).tasks[0].versions[0]).toMatchObject({ url: '', originUrl: ORIGIN });
  });

  it('is shown from that address after the page took its slots back from storage', async () => {
    saveSession({ ...emptySession(), tasks: [unsaved] });
    render(
      <MemoryRouter>
        <AntApp>
          <EcommerceDetailInspiration />
        </AntApp>
      </MemoryRouter>,
    );
    const grid = await screen.findByTestId('insp-results', undefined, { timeout: 15000 });
    await waitFor(() => expect([...grid.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toContain(ORIGIN), { timeout: 15000 });
  }, 60000);
});
