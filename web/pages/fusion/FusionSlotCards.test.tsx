import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { FusionSlotCards } from './components/FusionSlotCards';
import type { FusionSlot } from './state';

// a busy machine renders the kit's menus and pages slowly
configure({ asyncUtilTimeout: 10000 });

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

const slot = (p: Partial<FusionSlot> = {}): FusionSlot => ({
  positionId: 'reuse_1',
  positionLabel: '复用背景 1',
  status: 'success',
  versions: [{ url: PNG, prompt: 'p' }],
  currentVersion: 0,
  prompt: 'p',
  ...p,
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(slots: FusionSlot[], rootPath = '/shop') {
  const actions = { onRegenerate: vi.fn(), onEditPrompt: vi.fn(() => true), onSwitchVersion: vi.fn(), onRemove: vi.fn() };
  render(
    <AntApp>
      <FusionSlotCards slots={slots} rootPath={rootPath} regeneratePrice={40} {...actions} />
    </AntApp>,
  );
  return actions;
}

/** The open menu's top-level entries: [label, disabled]. */
function openMenu(index = 0): Array<[string, boolean]> {
  fireEvent.contextMenu(screen.getAllByTestId('fusion-slot')[index]);
  const menus = document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) > ul.ant-dropdown-menu');
  const menu = menus[menus.length - 1];
  return [...menu.querySelectorAll(':scope > li[role="menuitem"], :scope > li.ant-dropdown-menu-submenu')].map((li) => [
    (li.querySelector('.ant-dropdown-menu-title-content') as HTMLElement).textContent ?? '',
    li.getAttribute('aria-disabled') === 'true' || li.classList.contains('ant-dropdown-menu-submenu-disabled'),
  ]);
}

async function pickLibrary(library: string, category: string) {
  fireEvent.mouseEnter(screen.getByText(library).closest('.ant-dropdown-menu-submenu-title')!);
  const item = await screen.findByText(category, { selector: '.ant-dropdown-menu-title-content' });
  await act(async () => {
    fireEvent.click(item);
  });
}

describe('fusion result card menu', { timeout: 60000 }, () => {
  it('lists the card actions, then the gallery item menu, enabled as the slot allows', () => {
    mount([slot(), slot({ positionId: 'reuse_2', positionLabel: '复用背景 2', status: 'running', versions: [] })]);
    expect(openMenu(0)).toEqual([
      ['预览', false],
      ['重新生成（40 珀币）', false],
      ['编辑提示词', false],
      ['查看元数据', false],
      ['存入素材库', false],
      ['存入作品库', false],
      ['添加商品图', true],
      ['发送到参考图2', true],
      ['编辑图片', true],
      ['发送到后期处理', true],
      ['删除', false],
    ]);
    const running = openMenu(1);
    expect(running.slice(0, 3)).toEqual([
      ['预览', true],
      ['重新生成（40 珀币）', true],
      ['编辑提示词', true],
    ]);
  });

  it('sends the picture once into the chosen works category', async () => {
    const saveWork = vi.spyOn(ProjectFolderService, 'saveWork').mockResolvedValue('/shop/works/主图/work_1.png');
    const saveMaterial = vi.spyOn(ProjectFolderService, 'saveMaterial');
    mount([slot()]);
    openMenu();
    await pickLibrary('存入作品库', '主图');
    await waitFor(() => expect(saveWork).toHaveBeenCalledTimes(1));
    const [root, category, name, bytes] = saveWork.mock.calls[0];
    expect([root, category]).toEqual(['/shop', '主图']);
    expect(name).toMatch(/^work_\d+\.png$/);
    expect(Array.from(bytes.slice(0, 4))).toEqual([0x89, 0x50, 0x4e, 0x47]);
    expect(saveMaterial).not.toHaveBeenCalled();
    expect(await screen.findByText('已发送到作品库 - 主图')).toBeTruthy();
  });

  it('says why nothing is sent without a shop, and removes a card from the display only', async () => {
    const saveMaterial = vi.spyOn(ProjectFolderService, 'saveMaterial');
    const actions = mount([slot()], '');
    openMenu();
    await pickLibrary('存入素材库', '主体素材');
    expect(await screen.findByText('图片或店铺目录为空，无法发送')).toBeTruthy();
    expect(saveMaterial).not.toHaveBeenCalled();
    openMenu();
    fireEvent.click(screen.getByText('删除'));
    expect(actions.onRemove).toHaveBeenCalledTimes(1);
    expect(await screen.findByText('已从显示区移除')).toBeTruthy();
  });
});

describe('the picture of a fusion card', { timeout: 60000 }, () => {
  const previewShown = () => [...document.querySelectorAll('.ant-modal-wrap')].some((w) => (w as HTMLElement).style.display !== 'none' && !!w.querySelector('.ant-modal-title')?.textContent?.includes('复用背景 1'));

  it.each([
    ['a click on it opens its preview', 1, true],
    ['the second press of a double click (that closed the prompt dialog above it) does not', 2, false],
  ])('%s', async (_name, detail, opened) => {
    const actions = mount([slot()]);
    // the prompt dialog's paid button, pressed: the dialog closes and lets the next press through
    openMenu();
    fireEvent.click(await screen.findByText('编辑提示词', { selector: '.ant-dropdown-menu-title-content' }), { detail: 1 });
    fireEvent.click(await screen.findByRole('button', { name: /以新提示词重新生成（40 珀币）/ }), { detail: 1 });
    expect(actions.onEditPrompt).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByAltText('复用背景 1'), { detail });
    await act(async () => new Promise((r) => setTimeout(r, 50)));
    expect(previewShown()).toBe(opened);
  });
});
