import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';

const toasts = vi.hoisted(() => [] as Array<[string, string]>);
vi.mock('./toast', () => ({ toast: (kind: string, text: string) => toasts.push([kind, text]) }));

import { RegeneratePromptModal } from './resultModals';

function Editor({ initial, onConfirm }: { initial: string; onConfirm: (t: string) => void }) {
  const [text, setText] = useState(initial);
  return <RegeneratePromptModal open label="首图" text={text} onText={setText} hint="只重生成这一张" onConfirm={onConfirm} onClose={() => undefined} />;
}

describe('regenerate prompt dialog', () => {
  afterEach(() => {
    cleanup();
    toasts.length = 0;
  });

  it('refuses an empty prompt and hands over the edited one trimmed', () => {
    const confirmed: string[] = [];
    render(<Editor initial="   " onConfirm={(t) => confirmed.push(t)} />);
    expect(screen.getByText('编辑提示词 - 首图')).toBeTruthy();
    expect(screen.getByText('只重生成这一张')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /确认重生成/ }));
    expect(confirmed).toEqual([]);
    expect(toasts).toEqual([['error', '提示词不能为空']]);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '  白底，正面平铺  ' } });
    fireEvent.click(screen.getByRole('button', { name: /确认重生成/ }));
    expect(confirmed).toEqual(['白底，正面平铺']);
  });
});
