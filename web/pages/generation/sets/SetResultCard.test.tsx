import '../../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { SetResultCard } from './SetResultCard';
import type { ResultSlot } from './types';

const failed = (error: string): ResultSlot => ({ positionId: 'hero', positionLabel: '首屏海报', taskId: 3, status: 'failed', versions: [], currentVersion: 0, error });

afterEach(cleanup);

describe('a failed set card', () => {
  it.each([
    ['a member whose file is gone says so and offers no retry', '图片缺失', ['图片缺失'], ['生成失败', '重试']],
    ['a failed run says it failed and offers a retry', '余额不足', ['生成失败', '重 试'], ['图片缺失']],
  ])('%s', (_name, error, shown, absent) => {
    render(<SetResultCard slot={failed(error)} imageUrl="" menuItems={[]} onMenuClick={vi.fn()} onOpen={vi.fn()} onRetry={vi.fn()} />);
    const text = screen.getByTestId('set-card').textContent ?? '';
    for (const t of shown) expect(text).toContain(t);
    for (const t of absent) expect(text).not.toContain(t);
  });
});
