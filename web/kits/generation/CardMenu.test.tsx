import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { MenuProps } from 'antd';
import { CardMenu } from './CardMenu';
import { SetResultCard } from './sets/SetResultCard';
import type { ResultSlot } from './sets/types';

afterEach(cleanup);

const LABEL = '重新生成（30 珀币）';
const settle = () => act(async () => new Promise((r) => setTimeout(r, 50)));
/** The menu's popup is showing and not on its way out. */
const menuShown = () => {
  const popup = document.querySelector('.ant-dropdown');
  return !!popup && !/hidden|leave/.test(popup.className);
};

/** Opens the card's menu with a right click and presses its item as a double click does. */
async function doublePressItem(card: HTMLElement) {
  fireEvent.contextMenu(card);
  const item = await screen.findByText(LABEL);
  expect(menuShown()).toBe(true);
  fireEvent.click(item, { detail: 1 });
  await settle();
  expect(menuShown()).toBe(false);
  // a loaded machine hands the second press over while the closing menu still shows
  fireEvent.click(item, { detail: 2 });
  await settle();
  expect(menuShown()).toBe(false);
}

describe('a result card menu pressed with a double click', () => {
  it.each([
    ['an item with its own handler', (run: () => void): MenuProps => ({ items: [{ key: 'regen', label: LABEL, onClick: run }] })],
    ['a menu with one handler for its items', (run: () => void): MenuProps => ({ items: [{ key: 'regen', label: LABEL }], onClick: run })],
  ])('%s runs once and the menu closes after the first press', async (_name, menuOf) => {
    const run = vi.fn();
    render(
      <CardMenu menu={menuOf(run)}>
        <div data-testid="card">卡片</div>
      </CardMenu>,
    );
    await doublePressItem(screen.getByTestId('card'));
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('a key press on an item (no pointer count) runs it', async () => {
    const run = vi.fn();
    render(
      <CardMenu menu={{ items: [{ key: 'regen', label: LABEL, onClick: run }] }}>
        <div data-testid="card">卡片</div>
      </CardMenu>,
    );
    fireEvent.contextMenu(screen.getByTestId('card'));
    fireEvent.click(await screen.findByText(LABEL), { detail: 0 });
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('on a set card: one regeneration, no preview', async () => {
    const onMenuClick = vi.fn();
    const onOpen = vi.fn();
    const slot = { positionId: 'hero', positionLabel: '首屏海报', taskId: 3, status: 'success', versions: [], currentVersion: 0 } as unknown as ResultSlot;
    render(<SetResultCard slot={slot} imageUrl="" menuItems={[{ key: 'regen', label: LABEL }]} onMenuClick={onMenuClick} onOpen={onOpen} onRetry={vi.fn()} />);
    await doublePressItem(screen.getByTestId('set-card'));
    expect(onMenuClick.mock.calls).toEqual([['regen']]);
    expect(onOpen).not.toHaveBeenCalled();
  });
});
