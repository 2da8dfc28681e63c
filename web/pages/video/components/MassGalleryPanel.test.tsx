import '../../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { setShopFiles } from '../../../services/gallery/shopFiles';
import { VIDEO_SET_CATEGORY } from '../../../services/gallery/videoSetManifest';
import { createVideoSet } from '../../../services/saving';
import { setGalleryFiles } from '../../../kits/gallery/galleryFiles';
import { FakeGalleryFiles } from '../../../kits/gallery/testing/fakeGalleryFiles';

const toasts: string[] = [];
vi.mock('../../main-image/toast', () => ({ toast: (_kind: string, text: string) => toasts.push(text) }));
let listingFails = false;
vi.mock('../../../services/gallery/listImages', async (orig) => {
  const real = await orig<typeof import('../../../services/gallery/listImages')>();
  return { ...real, listImages: (...a: Parameters<typeof real.listImages>) => (listingFails ? Promise.reject(new Error('磁盘不可读')) : real.listImages(...a)) };
});

import { MassGalleryPanel } from './MassGalleryPanel';

const ROOT = '/shop';
const MASS = VIDEO_SET_CATEGORY;
const TARGET = 'gallery/zhutu-shengcheng';
let fs: FakeGalleryFiles;

beforeEach(() => {
  toasts.length = 0;
  listingFails = false;
  fs = new FakeGalleryFiles();
  setGalleryFiles(fs);
  setShopFiles(fs as never);
});

afterEach(() => {
  cleanup();
  setGalleryFiles(null);
  setShopFiles(null);
});

/** A stored two-shot set with keyframes and clips on disk, plus two loose files beside it. */
async function shopWithSet(): Promise<{ title: string; manifestName: string }> {
  const shots = [1, 2].map((i) => ({ id: `s-${i}`, index: i, title: `镜头${i}`, duration: '5' }));
  const stored = await createVideoSet(shots, { id: 'product_demo', label: '产品演示' }, 'set-1', { rootPath: ROOT, shopName: '小店', files: fs as never });
  for (const shot of stored) {
    fs.put(ROOT, MASS, shot.videoSetFiles.storyboardImage, 'png');
    fs.put(ROOT, MASS, shot.videoSetFiles.shotVideo, 'mp4');
  }
  fs.put(ROOT, MASS, 'loose.png', 'picture');
  fs.put(ROOT, MASS, 'voice.mp3', 'sound');
  const names = fs.names(ROOT, MASS);
  const manifestName = names.find((n) => n.startsWith('_video_set_'))!;
  return { title: fs.json(ROOT, MASS, manifestName).title, manifestName };
}

function mount(props: Partial<React.ComponentProps<typeof MassGalleryPanel>> = {}) {
  const calls = { deleted: [] as string[], editor: [] as string[], loaded: [] as string[] };
  render(
    <AntApp>
      <MassGalleryPanel
        rootPath={ROOT}
        galleryRefreshKey={0}
        onSendToReference={() => undefined}
        onSendToBrandRef={() => undefined}
        onSendToVideoEditor={(e) => calls.editor.push(e.name)}
        onLoadVideoSet={(e) => calls.loaded.push(e.setGroupId ?? '')}
        onDeleted={(e) => calls.deleted.push(e.name)}
        {...props}
      />
    </AntApp>,
  );
  return calls;
}

const tile = (name: string) => screen.getAllByTestId('gallery-tile').find((t) => t.getAttribute('data-name') === name)!;
const tileNames = () => screen.queryAllByTestId('gallery-tile').map((t) => t.getAttribute('data-name'));
const menuTexts = () => [...document.querySelectorAll('.ant-dropdown-menu-title-content')].map((n) => n.textContent);

async function rightClick(name: string) {
  fireEvent.contextMenu(tile(name));
  await waitFor(() => expect(menuTexts().length).toBeGreaterThan(0));
}

/** Opens the move submenu of the open context menu and clicks a target folder. */
async function moveTo(label: string) {
  const head = [...document.querySelectorAll('.ant-dropdown-menu-submenu-title')].find((n) => n.textContent?.startsWith('发送到其他功能图目录'))!;
  fireEvent.mouseEnter(head);
  fireEvent.click(await screen.findByText(label, { selector: '.ant-dropdown-menu-title-content' }));
}

describe('the half-finished panel', () => {
  it('opens on the video-set folder with the set as one card, and offers every gallery folder', async () => {
    const { title } = await shopWithSet();
    mount();
    await waitFor(() => expect(tileNames().sort()).toEqual(['loose.png', 'voice.mp3', title].sort()));
    fireEvent.mouseDown(screen.getByRole('combobox'));
    const options = [...document.querySelectorAll('.ant-select-item-option')].map((o) => o.textContent);
    expect(options[0]).toBe('全部功能图');
    expect(options).toHaveLength(18);
    expect(options).toContain('超能主图');
    fireEvent.click(screen.getByText('超能主图', { selector: '.ant-select-item-option-content' }));
    expect(await screen.findByText('暂无文件')).toBeTruthy();
  });

  it('shows "暂无文件" without a shop, and says so when the listing fails', async () => {
    mount({ rootPath: '' });
    expect(await screen.findByText('暂无文件')).toBeTruthy();
    cleanup();
    listingFails = true;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    mount();
    await waitFor(() => expect(toasts).toEqual(['加载图库失败']));
    expect(error.mock.calls[0][0]).toBe('[MassGalleryPanel] loadImages failed:');
    expect(screen.getByText('暂无文件')).toBeTruthy();
    error.mockRestore();
  });

  it('hands audio to the works list and a set to the editor', async () => {
    const { title } = await shopWithSet();
    const calls = mount();
    await waitFor(() => expect(tileNames()).toHaveLength(3));
    await rightClick('voice.mp3');
    fireEvent.click(screen.getByText('添加为口播音频', { selector: '.ant-dropdown-menu-title-content' }));
    expect(calls.editor).toEqual(['voice.mp3']);
    await rightClick(title);
    fireEvent.click(screen.getByText('加载视频套装到编辑区', { selector: '.ant-dropdown-menu-title-content' }));
    expect(calls.loaded).toHaveLength(1);
    expect(calls.loaded[0]).toMatch(/^套视频名-小店-产品演示-001-/);
  });

  it('batch-moves the selected single files once and leaves the set and its manifest where they are', async () => {
    const { title, manifestName } = await shopWithSet();
    const manifestBefore = fs.json(ROOT, MASS, manifestName);
    const membersBefore = fs.names(ROOT, MASS).filter((n) => n !== 'loose.png' && n !== 'voice.mp3');
    mount();
    await waitFor(() => expect(tileNames()).toHaveLength(3));
    for (const name of ['loose.png', 'voice.mp3', title]) fireEvent.click(within(tile(name)).getByRole('checkbox'));
    await rightClick('loose.png');
    expect(menuTexts()).toContain('发送到其他功能图目录 (3张)');
    await moveTo('超能主图');
    await waitFor(() => expect(toasts).toContain('已完成转移 2/3 到 超能主图'));
    expect(fs.names(ROOT, TARGET)).toEqual(['loose.png', 'voice.mp3']);
    expect(new TextDecoder().decode(await fs.readFile(ROOT, TARGET, 'loose.png'))).toBe('picture');
    expect(fs.names(ROOT, MASS)).toEqual(membersBefore);
    expect(fs.json(ROOT, MASS, manifestName)).toEqual(manifestBefore);
    await waitFor(() => expect(tileNames()).toEqual([title]));
  });

  it('offers no move for a set, and a move that cannot save keeps the file in place', async () => {
    const { title } = await shopWithSet();
    mount();
    await waitFor(() => expect(tileNames()).toHaveLength(3));
    await rightClick(title);
    expect(menuTexts()).toContain('加载视频套装到编辑区');
    expect(menuTexts().some((t) => t?.startsWith('发送到其他功能图目录'))).toBe(false);
    fireEvent.keyDown(window, { key: 'Escape' });

    fs.failSave.add(fs.key(ROOT, TARGET, 'loose.png'));
    await rightClick('loose.png');
    await moveTo('超能主图');
    await waitFor(() => expect(toasts).toContain('转移失败：写入文件失败: loose.png'));
    expect(fs.has(ROOT, MASS, 'loose.png')).toBe(true);
    expect(fs.names(ROOT, TARGET)).toEqual([]);
  });

  it('deletes a whole set after its own question and reports what it deleted', async () => {
    const { title, manifestName } = await shopWithSet();
    const manifest = fs.json(ROOT, MASS, manifestName);
    // One clip deleted by hand: the manifest still names it.
    await fs.deleteFile(ROOT, MASS, manifest.shots[1].files.shotVideo);
    const calls = mount();
    await waitFor(() => expect(tileNames()).toHaveLength(3));
    await rightClick(title);
    fireEvent.click(screen.getByText('删除', { selector: '.ant-dropdown-menu-title-content' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog.querySelector('.ant-modal-confirm-title')?.textContent).toBe('删除整套视频套装');
    expect(within(dialog).getByText(`确定删除 ${title}？将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复`)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: /删\s*除/ }));
    // Three member files, the storyboard and audio-parameter files and the manifest go; the clip
    // removed by hand and the film not yet made are no longer listed, so nothing reads as a failure.
    await waitFor(() => expect(toasts).toContain('已删除视频套装（删除 6 个文件）'));
    expect(fs.names(ROOT, MASS)).toEqual(['loose.png', 'voice.mp3']);
    expect(calls.deleted).toEqual([title]);
    await waitFor(() => expect(tileNames().sort()).toEqual(['loose.png', 'voice.mp3']));
  });

  it('deletes a single file after the file question, and says why when it cannot', async () => {
    await shopWithSet();
    const calls = mount();
    await waitFor(() => expect(tileNames()).toHaveLength(3));
    fs.failDelete.add(fs.key(ROOT, MASS, 'voice.mp3'));
    for (const [name, expected] of [
      ['loose.png', '已删除'],
      ['voice.mp3', '删除失败：删除文件失败: voice.mp3'],
    ] as const) {
      await rightClick(name);
      fireEvent.click(screen.getByText('删除', { selector: '.ant-dropdown-menu-title-content' }));
      const dialog = (await screen.findByText(`确定删除 ${name}？此操作不可恢复`)).closest('[role="dialog"]') as HTMLElement;
      expect(dialog.querySelector('.ant-modal-confirm-title')?.textContent).toBe('删除文件');
      fireEvent.click(within(dialog).getByRole('button', { name: /删\s*除/ }));
      await waitFor(() => expect(toasts).toContain(expected));
    }
    expect(fs.has(ROOT, MASS, 'loose.png')).toBe(false);
    expect(fs.has(ROOT, MASS, 'voice.mp3')).toBe(true);
    expect(calls.deleted).toEqual(['loose.png']);
    await waitFor(() => expect(tileNames()).not.toContain('loose.png'));
  });
});
