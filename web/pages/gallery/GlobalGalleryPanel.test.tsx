import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { addImageMetadata } from '../../services/files/pngMetadata';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import { listImages, type GalleryEntry } from '../../services/gallery/listImages';
import { setShopFiles } from '../../services/gallery/shopFiles';
import { requestGalleryReload } from '../../services/gallery/galleryEvents';
import { useStore } from '../../shell/store';

vi.mock('../../shell/apiClient', async (orig) => {
  const real = await orig<typeof import('../../shell/apiClient')>();
  return { ...real, apiClient: { ...real.apiClient, get: vi.fn(async () => ({ success: true, available: { inpaint: false } })) } };
});

import { GlobalGalleryPanel } from './GlobalGalleryPanel';
import { GalleryGrid } from '../../kits/gallery/GalleryGrid';
import { galleryContextMenu } from '../../kits/gallery/galleryContextMenu';
import { setGalleryFiles } from '../../kits/gallery/galleryFiles';
import { RELOAD_COALESCE_MS, setGalleryLister, useGalleryImages } from '../../kits/gallery/useGalleryImages';
import { FakeGalleryFiles } from '../../kits/gallery/testing/fakeGalleryFiles';

const ROOT = '/shop';
let fs: FakeGalleryFiles;

beforeEach(() => {
  fs = new FakeGalleryFiles();
  setGalleryFiles(fs);
  setShopFiles(fs);
});

afterEach(() => {
  cleanup();
  setGalleryFiles(null);
  setShopFiles(null);
  setGalleryLister(null);
});

const mount = (ui: React.ReactNode) =>
  render(
    <MemoryRouter>
      <AntApp>{ui}</AntApp>
    </MemoryRouter>,
  );

const tileNames = () => screen.queryAllByTestId('gallery-tile').map((t) => t.getAttribute('data-name'));

describe('the panel', () => {
  it('hides the tab bar when a library fixes the tab, and lists only that library', async () => {
    fs.put(ROOT, 'works/主图', 'work.png');
    fs.put(ROOT, 'gallery/quanneng-huitu', 'func.png');
    mount(<GlobalGalleryPanel rootPath={ROOT} lockedTab="works" />);
    await waitFor(() => expect(tileNames()).toEqual(['work.png']));
    expect(screen.queryByRole('tab')).toBeNull();
  });

  // The store keeps the chosen drawing model as text: the id as text or a name.
  it.each([['the id as text', '2'], ['its alias', '白底B']])('prices white background with the drawing model chosen by %s', async (_n, chosen) => {
    const saved = useStore.getState();
    useStore.setState({
      taskTypeConfigs: [{ id: 1, task_id: 'white_background', task_name: '白底图生成|生成白底图', primary_model_type: 'drawing', level_multiplier: 1 }],
      modelConfigs: [
        { id: 1, model_name: 'draw-a', model_type: 'drawing', is_default: true, base_cost: 3 },
        { id: 2, model_name: 'draw-b', alias: '白底B', model_type: 'drawing', base_cost: 7 },
      ],
      selectedDrawingModel: chosen,
    });
    try {
      fs.put(ROOT, 'gallery/quanneng-huitu', 'a.png');
      mount(<GlobalGalleryPanel rootPath={ROOT} />);
      await waitFor(() => expect(tileNames()).toEqual(['a.png']));
      fireEvent.contextMenu(screen.getByTestId('gallery-tile'));
      expect(await screen.findByText('生成白底图（7 珀币）')).toBeTruthy();
    } finally {
      useStore.setState({ taskTypeConfigs: saved.taskTypeConfigs, modelConfigs: saved.modelConfigs, selectedDrawingModel: saved.selectedDrawingModel });
    }
  });

  it('imports a chosen file into the materials "主体素材" while the gallery tab is shown', async () => {
    mount(<GlobalGalleryPanel rootPath={ROOT} />);
    const input = screen.getByTestId('gallery-import-input') as HTMLInputElement;
    const file = new File([new Uint8Array([137, 80, 78, 71])], 'photo.png', { type: 'image/png' });
    await act(async () => {
      fireEvent.change(input, { target: { files: [file] } });
    });
    await waitFor(() => expect(fs.names(ROOT, 'materials/主体素材')).toHaveLength(1));
    expect(fs.names(ROOT, 'materials/主体素材')[0]).toMatch(/^\d+_photo\.png$/);
    expect(await screen.findByText('已导入')).toBeTruthy();
  });

  it('reports a delete that failed as failed and keeps the tile', async () => {
    fs.put(ROOT, 'gallery/quanneng-huitu', 'stuck.png');
    fs.failDelete.add(fs.key(ROOT, 'gallery/quanneng-huitu', 'stuck.png'));
    mount(<GlobalGalleryPanel rootPath={ROOT} currentFunctionDir="quanneng-huitu" />);
    const tile = await screen.findByTestId('gallery-tile');
    fireEvent.contextMenu(tile, { clientX: 20, clientY: 20 });
    fireEvent.click(await screen.findByText('删除'));
    const dialog = await screen.findByRole('dialog');
    fireEvent.click(within(dialog).getByRole('button', { name: /删\s*除/ }));
    expect(await screen.findByText(/^删除失败: 删除文件失败: stuck\.png/)).toBeTruthy();
    expect(screen.queryByText('已删除')).toBeNull();
    expect(fs.has(ROOT, 'gallery/quanneng-huitu', 'stuck.png')).toBe(true);
    await waitFor(() => expect(tileNames()).toEqual(['stuck.png']));
  });
});

describe('sending a set card to the second reference', () => {
  const DIR = 'gallery/zhutu-haibao';
  const members = ['m1.png', 'm2.png'];
  let listed: GalleryEntry[] = [];
  beforeEach(() => {
    fs.put(ROOT, DIR, '_set_g1.json', JSON.stringify({ groupId: 'g1', title: '海报套图', images: members.map((fileName) => ({ fileName, status: 'success' })) }));
    for (const m of members) fs.put(ROOT, DIR, m);
    // Addresses exist only for files that are there, as the file service resolves them.
    const getDisplayUrl = async (a: { category: string; fileName: string; subPath?: string }) => {
      if (!fs.has(ROOT, `gallery/${a.category}${a.subPath ? '/' + a.subPath : ''}`, a.fileName)) throw new Error('文件不存在');
      return `file-url:${a.fileName}`;
    };
    setGalleryLister(async (args) => (listed = await listImages(args, { files: fs, getDisplayUrl, hasBrowserRootHandle: () => false })));
  });

  it.each([
    ['every member deleted after the listing, the shown cover too', ['m1.png', 'm2.png'], null],
    ['one member left', ['m1.png'], ['file-url:m2.png']],
  ])('%s', async (_name, removed, sent) => {
    const batch = vi.fn();
    mount(<GlobalGalleryPanel rootPath={ROOT} currentFunctionDir="zhutu-haibao" onSendToBrandRef={vi.fn()} onSendToBrandRefBatch={batch} />);
    await waitFor(() => expect(tileNames()).toEqual(['海报套图']));
    expect(await listed[0].getUrl!()).toBe('file-url:m1.png');
    for (const m of removed) await fs.deleteFile(ROOT, DIR, m);
    fireEvent.contextMenu(screen.getByTestId('gallery-tile'));
    fireEvent.click(await screen.findByText('发送到参考图2'));
    if (sent) await waitFor(() => expect(batch).toHaveBeenCalledWith(sent));
    else {
      expect(await screen.findByText('套图内没有可用图片')).toBeTruthy();
      expect(batch).not.toHaveBeenCalled();
    }
  });
});

describe('the grid', () => {
  it('keeps only the rows in view in the document', async () => {
    const entries: GalleryEntry[] = Array.from({ length: 2000 }, (_, i) => ({
      id: `e${i}`,
      path: `gallery/x/img-${i}.png`,
      name: `img-${i}.png`,
      url: '',
      category: 'x',
      tab: 'gallery',
    }));
    const { getByTestId } = mount(<GalleryGrid entries={entries} selectedIds={new Set()} height={600} />);
    const shown = tileNames();
    expect(shown.length).toBeGreaterThan(10);
    expect(shown.length).toBeLessThan(80);
    expect(shown).not.toContain('img-1000.png');
    const grid = getByTestId('gallery-grid');
    await act(async () => {
      grid.scrollTop = Math.floor(1000 / 5) * 208;
      fireEvent.scroll(grid);
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(tileNames()).toContain('img-1000.png');
    expect(tileNames().length).toBeLessThan(80);
  });
});

describe('the grid keeps its place and tells its tiles apart', () => {
  const listing = (folder: string, n: number, extra: Partial<GalleryEntry> = {}): GalleryEntry[] =>
    Array.from({ length: n }, (_, i) => ({ id: `${folder}${i}`, path: `gallery/${folder}/主图_20261217_1200_${i}.png`, name: `主图_20261217_1200_${i}.png`, url: '', category: folder, tab: 'gallery', ...extra }));

  it('a result saved into the folder shown keeps the scroll; another folder opens at its top', async () => {
    const first = listing('a', 200);
    const { getByTestId, rerender } = mount(<GalleryGrid entries={first} selectedIds={new Set()} height={600} />);
    const grid = getByTestId('gallery-grid');
    await act(async () => {
      grid.scrollTop = 2000;
      fireEvent.scroll(grid);
      await new Promise((r) => setTimeout(r, 50));
    });
    const saved = [{ ...first[0], id: 'new', path: 'gallery/a/主图_new.png', name: '主图_new.png' }, ...first];
    rerender(<MemoryRouter><AntApp><GalleryGrid entries={saved} selectedIds={new Set()} height={600} /></AntApp></MemoryRouter>);
    expect(grid.scrollTop).toBe(2000);
    rerender(<MemoryRouter><AntApp><GalleryGrid entries={listing('b', 200)} selectedIds={new Set()} height={600} /></AntApp></MemoryRouter>);
    expect(grid.scrollTop).toBe(0);
  });

  it('shows ⚠ on a tile whose picture cannot be fetched or drawn', async () => {
    const entries = [
      ...listing('a', 1, { getUrl: () => Promise.reject(new Error('gone')) }),
      { ...listing('a', 2)[1], url: 'blob:broken' },
    ];
    mount(<GalleryGrid entries={entries} selectedIds={new Set()} height={600} />);
    await waitFor(() => expect(screen.getAllByTestId('tile-broken')).toHaveLength(1));
    fireEvent.error(document.querySelector('img[src="blob:broken"]')!);
    expect(screen.getAllByTestId('tile-broken')).toHaveLength(2);
  });

  it('keeps the end of a long name in view, so the files of one batch differ on their tiles', () => {
    mount(<GalleryGrid entries={listing('a', 3)} selectedIds={new Set()} height={600} />);
    const captions = screen.getAllByTestId('tile-caption');
    const tails = captions.map((c) => c.lastElementChild?.textContent ?? '');
    tails.forEach((t, i) => expect(t.endsWith(`_${i}.png`)).toBe(true));
    expect(captions[0].getAttribute('title')).toBe('主图_20261217_1200_0.png');
  });
});

describe('the context menu', () => {
  const keys = (items: ReturnType<typeof galleryContextMenu>) => items.filter((i) => i && 'key' in i && i.type !== 'divider').map((i) => String(i!.key));
  const all = {
    onView: vi.fn(),
    onSendMaterial: vi.fn(),
    onSendWork: vi.fn(),
    onConvert: vi.fn(),
    onInpaint: vi.fn(),
    onWhiteBg: vi.fn(),
    onEditPrompt: vi.fn(),
    onDelete: vi.fn(),
    onLoadToEditor: vi.fn(),
  };
  const base: GalleryEntry = { id: '1', path: 'gallery/zhutu-haibao/a.mp3', name: 'a.mp3', url: '', category: 'zhutu-haibao', tab: 'gallery', mediaType: 'audio' };

  it('offers no image actions for an audio entry', () => {
    const k = keys(galleryContextMenu(base, all));
    for (const left of ['send-reference', 'send-brand-ref', 'edit-image', 'send-inpaint', 'whitebg-group', 'send-postprocess']) expect(k).not.toContain(left);
    expect(k).toEqual(expect.arrayContaining(['view', 'send-material', 'send-work', 'convert-resolution', 'edit-prompt', 'delete']));
  });

  it('disables what the page does not support and reloads sets into their page', () => {
    const set = { ...base, name: '套图', mediaType: 'image' as const, setGroupId: 'insp-1', setKind: 'detail_set' as const, setImages: [] };
    const items = galleryContextMenu(set, { ...all, inpaintEnabled: false, onInpaintDisabled: vi.fn() });
    const byKey = (k: string) => items.find((i) => i && i.key === k) as { disabled?: boolean; label?: string; onClick?: () => void };
    expect(byKey('send-reference').disabled).toBe(true);
    expect(byKey('load-to-editor')).toBeTruthy();
    byKey('send-inpaint').onClick!();
    expect(all.onInpaint).not.toHaveBeenCalled();
  });

  it('names the batch white background with count and cost for several selected', () => {
    const a = { ...base, mediaType: 'image' as const };
    const items = galleryContextMenu(a, { ...all, selectedEntries: [a, { ...a, id: '2' }, { ...a, id: '3' }], whiteBgUnitCost: 4 });
    expect((items.find((i) => i && i.key === 'whitebg-group') as { label: string }).label).toBe('生成白底图 (3张 · 3 张 × 4 珀币 = 12 珀币)');
  });
});

describe('useGalleryImages', () => {
  function Probe({ category }: { category: string }) {
    const { entries } = useGalleryImages(ROOT, 'gallery', category, [], {});
    return <div data-testid="count">{entries.length}</div>;
  }

  it('reloads once for several announcements close together, and only for its own view', async () => {
    const lister = vi.fn(async () => [] as GalleryEntry[]);
    setGalleryLister(lister);
    render(<Probe category="zhutu-haibao" />);
    await waitFor(() => expect(lister).toHaveBeenCalledTimes(1));
    act(() => {
      for (let i = 0; i < 3; i++) requestGalleryReload({ rootPath: ROOT, tab: 'gallery', category: 'zhutu-haibao', path: 'x' });
      requestGalleryReload({ rootPath: '/other', tab: 'gallery', category: 'zhutu-haibao', path: 'x' });
      requestGalleryReload({ rootPath: ROOT, tab: 'gallery', category: 'baidi-tu', path: 'x' });
      requestGalleryReload({ rootPath: ROOT, tab: 'materials', category: 'zhutu-haibao', path: 'x' });
    });
    await new Promise((r) => setTimeout(r, RELOAD_COALESCE_MS * 3));
    expect(lister).toHaveBeenCalledTimes(2);
  });
});

// "编辑提示词 → 重新生成" hands the stored prompt and parameters to the page that made the picture
// and opens it; it submits and charges nothing itself.
describe('the edit-prompt hand-off', () => {
  const picture = (meta: Record<string, string>) => addImageMetadata(encodePng(solidImage(2, 2)), meta);
  const META = { prompt: '青花瓷茶杯，木桌，侧光', model: '琥珀湾G-image2', size: '1024x1024', resolution: '2K', aspect_ratio: '1:1', ref_images: '["https://cdn.test/ref-1.png"]', taskType: 'main_poster' };

  function Where() {
    const loc = useLocation();
    return <div data-testid="where">{loc.pathname + loc.search}</div>;
  }

  beforeEach(() => {
    localStorage.clear();
    setGalleryLister((args) => listImages(args, { files: fs, getDisplayUrl: async (a) => `file-url:${a.fileName}`, hasBrowserRootHandle: () => false }));
  });

  it.each([
    { name: 'a single picture', put: () => fs.put(ROOT, 'gallery/quanneng-huitu', 'cup.png', picture(META)), dir: 'quanneng-huitu', tile: 'cup.png', route: '/all-power-drawing?editFromGallery=1' },
    {
      name: 'a set card',
      put: () => {
        fs.put(ROOT, 'gallery/zhutu-haibao', '_set_g 1.json', JSON.stringify({ groupId: 'g 1', title: '海报套图', images: [{ fileName: 'm1.png', status: 'success' }] }));
        fs.put(ROOT, 'gallery/zhutu-haibao', 'm1.png', picture(META));
      },
      dir: 'zhutu-haibao',
      tile: '海报套图',
      route: '/ecommerce/main-poster?loadSet=g%201&editFromGallery=1',
    },
  ])('$name: the stored prompt is read, edited, stored with its parameters and its page opens', async ({ put, dir, tile, route }) => {
    put();
    const calls = vi.mocked((await import('../../shell/apiClient')).apiClient.get).mock.calls.length;
    mount(
      <>
        <GlobalGalleryPanel rootPath={ROOT} currentFunctionDir={dir} />
        <Where />
      </>,
    );
    await waitFor(() => expect(tileNames()).toEqual([tile]));
    fireEvent.contextMenu(screen.getByTestId('gallery-tile'));
    fireEvent.click(await screen.findByText('编辑提示词'));
    const box = (await screen.findByPlaceholderText('输入新的提示词...')) as HTMLTextAreaElement;
    await waitFor(() => expect(box.value).toBe(META.prompt));
    expect(screen.getByText(/\| 模型: 琥珀湾G-image2 \| 1024x1024 \| 2K \| 1:1/)).toBeTruthy();
    expect(screen.getByText('参考图: ["https://cdn.test/ref-1.png"]...')).toBeTruthy();
    fireEvent.change(box, { target: { value: '青花瓷茶杯，大理石台面' } });
    fireEvent.click(screen.getByRole('button', { name: '重新生成' }));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe(route));
    expect(localStorage.getItem('gallery_edit_prompt')).toBe('青花瓷茶杯，大理石台面');
    expect(JSON.parse(localStorage.getItem('gallery_edit_metadata')!)).toEqual({
      model: META.model,
      size: META.size,
      ref_images: META.ref_images,
      aspect_ratio: META.aspect_ratio,
      resolution: META.resolution,
      taskType: META.taskType,
    });
    // only the feature switches were asked for: nothing was submitted
    expect(vi.mocked((await import('../../shell/apiClient')).apiClient.get).mock.calls.slice(calls).every(([path]) => path === '/task-types/available')).toBe(true);
  });

  it.each([
    { name: 'a picture without text', fail: false, shown: null },
    { name: 'a picture that cannot be read', fail: true, shown: '读取PNG元数据失败：读取失败: bare.png' },
  ])('$name opens with an empty box that cannot be handed over, and says why', async ({ fail, shown }) => {
    fs.put(ROOT, 'gallery/quanneng-huitu', 'bare.png', encodePng(solidImage(2, 2)));
    mount(<GlobalGalleryPanel rootPath={ROOT} currentFunctionDir="quanneng-huitu" />);
    await waitFor(() => expect(tileNames()).toEqual(['bare.png']));
    if (fail) fs.failRead.add(fs.key(ROOT, 'gallery/quanneng-huitu', 'bare.png'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    fireEvent.contextMenu(screen.getByTestId('gallery-tile'));
    fireEvent.click(await screen.findByText('编辑提示词'));
    const box = (await screen.findByPlaceholderText('输入新的提示词...')) as HTMLTextAreaElement;
    expect(box.value).toBe('');
    expect((screen.getByRole('button', { name: '重新生成' }) as HTMLButtonElement).disabled).toBe(true);
    if (shown) expect(screen.getByText(shown)).toBeTruthy();
    else expect(screen.queryByText(/读取PNG元数据失败/)).toBeNull();
  });
});
