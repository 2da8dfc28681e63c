import '../../../services/testing/domShims';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { SlotPromptDialog } from './SlotPromptDialog';
import type { ResultSlot } from './types';

const slot: ResultSlot = {
  positionId: 'hero',
  positionLabel: '首屏海报',
  taskId: 3,
  status: 'success',
  currentVersion: 1,
  prompt: '槽位提示词',
  versions: [
    { url: 'blob:a', createdAt: '', prompt: '第一版' },
    { url: 'blob:b', createdAt: '', prompt: '第二版' },
  ],
};

describe('set card prompt dialog', () => {
  afterEach(cleanup);

  it('opens on the current version prompt, closes, then regenerates the card with the trimmed edit', () => {
    const events: string[] = [];
    render(<SlotPromptDialog slot={slot} fileCtx={{ root: '/shop', folder: 'zhutu-haibao' }} onClose={() => events.push('close')} onRegenerate={(s, t) => events.push(`${s.positionId}:${t}`)} />);
    const box = screen.getByTestId('edit-prompt-text') as HTMLTextAreaElement;
    expect(box.value).toBe('第二版');
    expect(screen.getByText('当前位置：首屏海报 | 原提示词来自 PNG 元数据')).toBeTruthy();
    fireEvent.change(box, { target: { value: '  暖光俯拍  ' } });
    fireEvent.click(screen.getByRole('button', { name: /以新提示词重新生成/ }));
    expect(events).toEqual(['close', 'hero:暖光俯拍']);
  });
});
