import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { SlotMetaSummary } from './SlotMetaSummary';

afterEach(() => cleanup());

describe('slot summary of the metadata dialog', () => {
  it.each([
    ['failed', '状态：生成失败'],
    ['running', '状态：生成中'],
    ['success', '状态：已完成'],
  ])('labels end with the full-width colon and status %s reads %s', (status, line) => {
    render(<SlotMetaSummary slot={{ positionLabel: '首屏', status, versions: [{ url: 'a', createdAt: '' }, { url: 'b', createdAt: '' }], currentVersion: 1 }} />);
    const lines = [...screen.getByTestId('slot-meta').querySelectorAll('p')].map((p) => p.textContent);
    expect(lines).toEqual(['位置：首屏', line, '版本数：2', '当前版本：#2']);
  });
});
