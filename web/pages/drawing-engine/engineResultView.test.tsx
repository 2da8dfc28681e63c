import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { EngineResultView, type PreviewMode, type ResultActions } from './components/EngineResultView';

const IMAGES = ['http://x/a.png', 'http://x/b.png', 'http://x/c.png'];

function actions(): ResultActions {
  return { sendToReference: vi.fn(), editImage: vi.fn(), postProcess: vi.fn(), copyLink: vi.fn(), store: vi.fn() };
}

function Harness({ a, start = 'grid' as PreviewMode }: { a: ResultActions; start?: PreviewMode }) {
  const [view, setView] = useState<{ mode: PreviewMode; index: number }>({ mode: start, index: 0 });
  return <EngineResultView images={IMAGES} mode={view.mode} index={view.index} onView={(mode, index) => setView({ mode, index })} actions={a} libraryOptions={[{ value: 'w:其它', label: '作品库-其它' }]} />;
}

afterEach(cleanup);

describe('drawing engine results', () => {
  it('a grid picture opens large, "最大化" shows it full size in a 90% dialog, a click goes back to the grid', () => {
    render(<Harness a={actions()} />);
    expect(screen.getAllByRole('img').map((i) => i.getAttribute('alt'))).toEqual(['#1', '#2', '#3']);
    expect(screen.queryByRole('button', { name: '最大化' })).toBeNull();

    fireEvent.click(screen.getByAltText('#2'));
    const single = screen.getByTestId('engine-single');
    expect(within(single).getAllByRole('img')).toHaveLength(1);
    expect(within(single).getByAltText('#2').getAttribute('src')).toBe(IMAGES[1]);
    expect(within(single).getByText(/点击返回阵列/)).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: '最大化' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByAltText('原尺寸结果').getAttribute('src')).toBe(IMAGES[1]);
    expect((document.querySelector('.ant-modal') as HTMLElement).style.width).toBe('90%');

    fireEvent.click(within(single).getByAltText('#2'));
    expect(screen.queryByTestId('engine-single')).toBeNull();
    expect(screen.getAllByAltText(/^#\d$/)).toHaveLength(3);
  });

  it('the right-click items and the buttons act on the picture they belong to', async () => {
    const a = actions();
    render(<Harness a={a} />);
    fireEvent.contextMenu(screen.getByAltText('#3'));
    fireEvent.click(await screen.findByText('发送到参考图'));
    expect(a.sendToReference).toHaveBeenCalledWith(IMAGES[2]);
    fireEvent.contextMenu(screen.getByAltText('#1'));
    fireEvent.click((await screen.findAllByText('编辑图片')).at(-1)!);
    expect(a.editImage).toHaveBeenCalledWith(IMAGES[0]);
    fireEvent.contextMenu(screen.getByAltText('#2'));
    fireEvent.click((await screen.findAllByText('发送到后期处理')).at(-1)!);
    expect(a.postProcess).toHaveBeenCalledWith(IMAGES[1]);

    fireEvent.click(screen.getAllByRole('button', { name: '复制链接' })[1]);
    expect(a.copyLink).toHaveBeenCalledWith(IMAGES[1]);
    fireEvent.click(screen.getAllByRole('button', { name: '后期处理' })[2]);
    expect(a.postProcess).toHaveBeenLastCalledWith(IMAGES[2]);
  });

  it('a remembered index beyond the pictures shows the last one', () => {
    render(<EngineResultView images={IMAGES.slice(0, 2)} mode="single" index={5} onView={() => {}} actions={actions()} libraryOptions={[]} />);
    expect(within(screen.getByTestId('engine-single')).getByAltText('#2')).toBeTruthy();
  });
});
