import '../../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';

const retryPendingSaves = vi.hoisted(() => vi.fn());
vi.mock('../../../services/saving', async (original) => ({ ...(await original<object>()), retryPendingSaves }));
import { SetResultCard } from './SetResultCard';
import type { ResultSlot } from './types';

const failed = (error: string): ResultSlot => ({ positionId: 'hero', positionLabel: '首屏海报', taskId: 3, status: 'failed', versions: [], currentVersion: 0, error });

afterEach(cleanup);

describe('a failed set card', () => {
  it.each([
    ['a member whose file is gone says so and offers no retry', '图片缺失', ['图片缺失'], ['生成失败', '重试']],
    ['a failed run says it failed and offers a retry', '余额不足', ['生成失败', '重 试'], ['图片缺失']],
    ['a member never drawn says it is empty, not failed nor missing, and offers its drawing', '该位置为空', ['该位置为空', '重 试'], ['生成失败', '图片缺失']],
  ])('%s', (_name, error, shown, absent) => {
    render(<SetResultCard slot={failed(error)} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={vi.fn()} onRetry={vi.fn()} />);
    const text = screen.getByTestId('set-card').textContent ?? '';
    for (const t of shown) expect(text).toContain(t);
    for (const t of absent) expect(text).not.toContain(t);
  });
});

describe('a set card label', () => {
  it('shows as many characters as the page allows and the whole label as its tooltip', () => {
    const slot = { ...failed('x'), status: 'success', positionLabel: '卖点展示图（细节）' } as ResultSlot;
    const { rerender } = render(<SetResultCard slot={slot} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={vi.fn()} onRetry={vi.fn()} />);
    expect(screen.getByTestId('set-card-label').textContent).toBe('卖点展示');
    expect(screen.getByTestId('set-card-label').getAttribute('title')).toBe('卖点展示图（细节）');
    rerender(<SetResultCard slot={slot} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={vi.fn()} onRetry={vi.fn()} labelChars={24} />);
    expect(screen.getByTestId('set-card-label').textContent).toBe('卖点展示图（细节）');
  });
});

describe('a drawn set card whose file is not written yet', () => {
  it('offers the free save retry, never the paid redraw with its price', () => {
    const onRetry = vi.fn();
    const slot = { ...failed('未保存：写入文件失败'), status: 'save_failed' } as ResultSlot;
    render(<SetResultCard slot={slot} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={vi.fn()} onRetry={onRetry} texts={{ retry: '重试（45 珀币）' }} />);
    const mark = screen.getByTestId('set-card-unsaved');
    expect(mark.textContent).not.toContain('珀币');
    fireEvent.click(within(mark).getByRole('button'));
    expect(retryPendingSaves).toHaveBeenCalledTimes(1);
    expect(onRetry).not.toHaveBeenCalled();
  });
});

describe('opening a finished set card', () => {
  it.each([
    ['a click opens it', 1, 1],
    ["the second press of a double click (one that ran a menu item above it) does not", 2, 0],
  ])('%s', (_name, detail, opened) => {
    const onOpen = vi.fn();
    const slot = { ...failed('x'), status: 'success' } as ResultSlot;
    render(<SetResultCard slot={slot} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={onOpen} onRetry={vi.fn()} />);
    fireEvent.click(screen.getByTestId('set-card'), { detail });
    expect(onOpen).toHaveBeenCalledTimes(opened);
  });
});
