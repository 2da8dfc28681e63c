import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';

const opened = vi.hoisted(() => [] as string[]);
vi.mock('../../shell/openExternal', () => ({ openExternal: async (u: string) => void opened.push(u) }));

import { MarkdownText } from './MarkdownText';
import { HelpLines } from './HelpDialog';
import { ImageGrid, moveItem } from './ImageGrid';
import { isInsufficientPointsMessage } from './InsufficientPointsDialog';

afterEach(cleanup);

describe('MarkdownText', () => {
  it('renders no raw HTML, no images and no script links', () => {
    const { container } = render(
      <MarkdownText text={'## 报告\n<img src=x onerror="alert(1)">\n\n[点我](javascript:alert(1)) ![a](http://x/y.png) <b>粗</b>'} />,
    );
    expect(container.querySelector('h2')?.textContent).toBe('报告');
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('b')).toBeNull();
    expect(container.querySelector('a')).toBeNull();
    expect(container.innerHTML).not.toContain('onerror');
    expect(container.innerHTML).not.toContain('javascript');
    expect(screen.getByText('点我')).toBeTruthy();
  });

  it('opens web links outside the page', () => {
    render(<MarkdownText text={'见 [官网](https://example.com/a)'} />);
    const a = screen.getByText('官网');
    expect(a.tagName).toBe('A');
    fireEvent.click(a);
    expect(opened).toEqual(['https://example.com/a']);
  });
});

describe('HelpLines', () => {
  it('renders titles, subtitles, list items, breaks and paragraphs line by line', () => {
    const { container } = render(<HelpLines text={'# 帮助\n## 步骤\n- 准备素材\n\n其它说明'} />);
    expect(container.querySelector('h4')?.textContent).toBe('帮助');
    expect(container.querySelector('h5')?.textContent).toBe('步骤');
    expect(container.querySelector('li')?.textContent).toBe('准备素材');
    expect(container.querySelectorAll('br')).toHaveLength(1);
    expect(container.querySelector('p')?.textContent).toBe('其它说明');
  });
});

describe('ImageGrid', () => {
  it('reorders, removes and offers the add tile only below the limit', () => {
    expect(moveItem(['a', 'b', 'c'], 0, 2)).toEqual(['b', 'c', 'a']);
    expect(moveItem(['a', 'b'], 0, 5)).toEqual(['a', 'b']);
    const onChange = vi.fn();
    const { rerender } = render(<ImageGrid images={['data:a', 'data:b']} max={2} onChange={onChange} onFiles={() => {}} />);
    expect(screen.queryByTestId('image-grid-add')).toBeNull();
    fireEvent.click(screen.getAllByTitle('移除')[0]);
    expect(onChange).toHaveBeenCalledWith(['data:b']);
    rerender(<ImageGrid images={['data:a']} max={2} onChange={onChange} onFiles={() => {}} />);
    expect(screen.getByTestId('image-grid-add')).toBeTruthy();
  });
});

describe('insufficient points', () => {
  it.each([
    ['积分不足，请充值', true],
    ['Insufficient Points', true],
    ['生成失败', false],
    [undefined, false],
  ])('%j is a points refusal: %s', (m, yes) => {
    expect(isInsufficientPointsMessage(m)).toBe(yes);
  });
});
