// Pictures dropped onto the input grids of the fusion and white-background pages become the
// page's inputs (and its stored page memory), through each page's own intake.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { apiClientModule } from '../../services/testing/fakeApi';

const intake = vi.hoisted(() => ({
  staged: [] as Array<{ source: string; name: string; key: string }>,
  uploads: [] as Array<{ name: string; kind: string }>,
  readDelayMs: 0,
}));
vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/files/imageExif', () => ({
  fileToPngDataUrl: async (file: File) => {
    // the first picture takes longer to read than the second one dropped right after it
    if (intake.readDelayMs && file.name.startsWith('slow')) await new Promise((r) => setTimeout(r, intake.readDelayMs));
    return `data:image/png;base64,${btoa(file.name)}`;
  },
}));
vi.mock('../../services/files/stagingImageStore', () => ({
  normalizeToPersistableUrl: async (source: string, file: File | null, _root: string, key: string) => {
    intake.staged.push({ source, name: file?.name ?? '', key });
    return `http://127.0.0.1:9/staging/${key}/${file?.name ?? 'x'}`;
  },
}));
vi.mock('../../services/files/uploadReferenceImage', () => ({
  uploadReferenceImage: async (file: File, kind: string) => {
    intake.uploads.push({ name: file.name, kind });
    return { success: true, image: { url: `https://cdn.test/up/${file.name}` } };
  },
}));

import { useStore } from '../../shell/store';
import { EcommerceFusion } from './EcommerceFusion';
import { WhiteBgPage } from '../white-background/WhiteBgPage';

// a busy machine renders the kit's menus and pages slowly
configure({ asyncUtilTimeout: 10000 });

const png = (name: string, type = 'image/png') => new File([new Uint8Array([137, 80, 78, 71])], name, { type });

function mount(ui: React.ReactNode) {
  render(
    <MemoryRouter>
      <AntApp>{ui}</AntApp>
    </MemoryRouter>,
  );
}

async function drop(target: Element, ...files: File[]) {
  await act(async () => {
    fireEvent.drop(target, { dataTransfer: { files, types: ['Files'] } });
  });
}

const tiles = (grid: string) => within(screen.getByTestId(grid)).queryAllByTestId('image-grid-tile').map((t) => t.querySelector('img')!.getAttribute('src'));
const stored = (key: string) => JSON.parse(sessionStorage.getItem(key) ?? 'null');

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  intake.staged.length = 0;
  intake.uploads.length = 0;
  intake.readDelayMs = 0;
  useStore.setState({ currentProject: { rootPath: '/shop', name: '店' } } as never);
  useStore.getState().clearProductFusionTasks?.();
  useStore.getState().clearWhiteBgTasks?.();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('fusion page', { timeout: 60000 }, () => {
  it('takes a dropped picture as a product, staged under its key, and keeps it in page memory', async () => {
    mount(<EcommerceFusion />);
    await drop(within(screen.getByTestId('fusion-products')).getByTestId('image-grid-add'), png('chair.png'), png('ignored.png'));
    await waitFor(() => expect(tiles('fusion-products')).toEqual(['http://127.0.0.1:9/staging/ecommerce-fusion/chair.png']));
    // the add tile takes the first file only, and it was converted before staging
    expect(intake.staged).toEqual([{ source: `data:image/png;base64,${btoa('chair.png')}`, name: 'chair.png', key: 'ecommerce-fusion' }]);
    expect(stored('productFusion:productImages')).toEqual(['http://127.0.0.1:9/staging/ecommerce-fusion/chair.png']);
    expect(screen.getByText('商品图（1/8）')).toBeTruthy();
    expect(tiles('fusion-backgrounds')).toEqual([]);
  });

  it('keeps both of two pictures dropped one right after the other, in the order they were read', async () => {
    intake.readDelayMs = 80;
    mount(<EcommerceFusion />);
    const add = () => within(screen.getByTestId('fusion-backgrounds')).getByTestId('image-grid-add');
    await drop(add(), png('slow-room.png'));
    await drop(add(), png('garden.png'));
    await waitFor(() => expect(tiles('fusion-backgrounds')).toHaveLength(2));
    expect(tiles('fusion-backgrounds')).toEqual(['http://127.0.0.1:9/staging/ecommerce-fusion/garden.png', 'http://127.0.0.1:9/staging/ecommerce-fusion/slow-room.png']);
    expect(stored('productFusion:backgroundImages')).toHaveLength(2);
  });

  it('replaces the picture a file is dropped on', async () => {
    sessionStorage.setItem('productFusion:productImages', JSON.stringify(['https://cdn.test/a.png', 'https://cdn.test/b.png']));
    mount(<EcommerceFusion />);
    await drop(within(screen.getByTestId('fusion-products')).getAllByTestId('image-grid-tile')[1], png('new.png'));
    await waitFor(() => expect(tiles('fusion-products')).toEqual(['https://cdn.test/a.png', 'http://127.0.0.1:9/staging/ecommerce-fusion/new.png']));
  });
});

describe('white-background page', { timeout: 60000 }, () => {
  it('uploads a dropped picture as a product, stages it under its key and lists it as a source', async () => {
    mount(<WhiteBgPage />);
    await drop(within(screen.getByTestId('white-bg-sources')).getByTestId('image-grid-add'), png('cup.png'));
    await waitFor(() => expect(tiles('white-bg-sources')).toEqual(['http://127.0.0.1:9/staging/white-bg/cup.png']));
    expect(intake.uploads).toEqual([{ name: 'cup.png', kind: 'product' }]);
    expect(intake.staged).toEqual([{ source: 'https://cdn.test/up/cup.png', name: 'cup.png', key: 'white-bg' }]);
    expect(stored('pm_white-bg:sourceImages')).toEqual(['http://127.0.0.1:9/staging/white-bg/cup.png']);
    expect(screen.getByText('待处理商品图（1/12）')).toBeTruthy();
  });

  it('refuses a dropped file that is not a picture', async () => {
    mount(<WhiteBgPage />);
    await drop(within(screen.getByTestId('white-bg-sources')).getByTestId('image-grid-add'), png('notes.txt', 'text/plain'));
    expect(await screen.findByText('只能上传图片文件')).toBeTruthy();
    expect(intake.uploads).toEqual([]);
    expect(tiles('white-bg-sources')).toEqual([]);
  });
});
