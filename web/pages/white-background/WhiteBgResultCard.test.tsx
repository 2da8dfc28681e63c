import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { WhiteBgResultCard, whiteBgMenuItem } from './components/WhiteBgResultCard';
import type { WhiteBgItem } from './generation';

// a busy machine renders the kit's menus and pages slowly
configure({ asyncUtilTimeout: 10000 });

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const item = (p: Partial<WhiteBgItem> = {}): WhiteBgItem => ({
  id: 'wb-1-0-abcd',
  sourceUrl: 'https://cdn.example/cup.png',
  sourceName: 'cup.png',
  prompt: '纯白色背景',
  status: 'success',
  imageUrl: PNG,
  ...p,
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(it: WhiteBgItem) {
  const actions = { onRegenerate: vi.fn(), onEdit: vi.fn(), onCopy: vi.fn(), onRemove: vi.fn() };
  render(
    <AntApp>
      <WhiteBgResultCard item={it} rootPath="/shop" regeneratePrice={40} {...actions} />
    </AntApp>,
  );
  return actions;
}

function openMenu(): Array<[string, boolean]> {
  fireEvent.contextMenu(screen.getByTestId('white-bg-result'));
  const menus = document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) > ul.ant-dropdown-menu');
  return [...menus[menus.length - 1].querySelectorAll(':scope > li[role="menuitem"], :scope > li.ant-dropdown-menu-submenu')].map((li) => [
    (li.querySelector('.ant-dropdown-menu-title-content') as HTMLElement).textContent ?? '',
    li.getAttribute('aria-disabled') === 'true' || li.classList.contains('ant-dropdown-menu-submenu-disabled'),
  ]);
}

describe('white-background result card menu', { timeout: 60000 }, () => {
  it('is the gallery item menu for the card, and the card keeps its own buttons', async () => {
    const actions = mount(item());
    expect(openMenu()).toEqual([
      ['查看大图', false],
      ['存入素材库', false],
      ['存入作品库', false],
      ['添加商品图', true],
      ['发送到参考图2', true],
      ['编辑图片', true],
      ['发送到后期处理', true],
      ['编辑提示词', false],
      ['删除', false],
    ]);
    fireEvent.click(screen.getByText('编辑提示词'));
    expect(actions.onEdit).toHaveBeenCalledTimes(1);
    openMenu();
    fireEvent.click(screen.getByText('查看大图'));
    await waitFor(() => expect(document.querySelector('.ant-image-preview-img')?.getAttribute('src')).toBe(PNG));
    expect(screen.getByRole('button', { name: /重生成/ })).toBeTruthy();
    expect(screen.getByRole('button', { name: /复\s*制/ })).toBeTruthy();
  });

  it('offers no view or prompt edit while the picture is still being made', () => {
    mount(item({ status: 'running', imageUrl: undefined }));
    const labels = openMenu().map(([l]) => l);
    expect(labels).not.toContain('查看大图');
    expect(labels).not.toContain('编辑提示词');
    expect(labels).toContain('删除');
  });

  it('copies the picture once into materials/白底图 from the shown address', async () => {
    const saveMaterial = vi.spyOn(ProjectFolderService, 'saveMaterial').mockResolvedValue('/shop/materials/白底图/material_1.png');
    mount(item());
    openMenu();
    fireEvent.mouseEnter(screen.getByText('存入素材库').closest('.ant-dropdown-menu-submenu-title')!);
    const target = await screen.findByText('白底图', { selector: '.ant-dropdown-menu-title-content' });
    await act(async () => {
      fireEvent.click(target);
    });
    await waitFor(() => expect(saveMaterial).toHaveBeenCalledTimes(1));
    const [root, category, name, bytes] = saveMaterial.mock.calls[0];
    expect([root, category]).toEqual(['/shop', '白底图']);
    expect(name).toMatch(/^material_\d+\.png$/);
    expect(Array.from(bytes.slice(0, 4))).toEqual([0x89, 0x50, 0x4e, 0x47]);
    expect(await screen.findByText('已发送到素材库 - 白底图')).toBeTruthy();
  });
});

describe('the card as a gallery entry', () => {
  it.each([
    ['a saved file', { localPath: '/shop/materials/白底图/material_9.png' }, '/shop/materials/白底图/material_9.png', 'material_9.png'],
    ['an unsaved result', {}, 'gallery/baidi-tu/cup.png-wb-1-0-abcd.png', 'cup.png-wb-1-0-abcd.png'],
    ['an unsaved result without a name', { sourceName: '' }, 'gallery/baidi-tu/baidi-wb-1-0-abcd.png', 'baidi-wb-1-0-abcd.png'],
  ])('names %s', (_n, patch, path, name) => {
    expect(whiteBgMenuItem(item(patch), 'u')).toEqual({ path, name, url: 'u', category: 'baidi-tu' });
  });
});

describe('the card\'s picture', () => {
  it('a saved picture still being found is never a failure, and one whose file is gone says 图片缺失', async () => {
    let fail!: (e: Error) => void;
    vi.spyOn(ProjectFolderService, 'getBrowserImageUrl').mockImplementation(() => new Promise((_ok, no) => (fail = no)));
    mount(item({ imageUrl: undefined, localPath: '/shop/materials/白底图/material_1.png' }));
    expect(screen.getByText('加载中…')).toBeTruthy();
    act(() => fail(new Error('文件不存在')));
    expect(await screen.findByText('图片缺失')).toBeTruthy();
    expect(screen.queryByText('生成失败')).toBeNull();
  });

  it('a failed picture still shows its failure', () => {
    mount(item({ status: 'failed', imageUrl: undefined, error: '任务成功但未返回图片' }));
    expect(screen.getByText('任务成功但未返回图片')).toBeTruthy();
  });
});
