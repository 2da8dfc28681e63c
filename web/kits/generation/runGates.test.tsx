import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useStore } from '../../shell/store';
import { ImageGrid } from './ImageGrid';
import { SetGenerateArea } from './sets/SetParamSections';
import { ResultGrid } from '../../pages/buyer-show/components/ResultGrid';
import type { BuyerCard } from '../../pages/buyer-show/generation';

const warning = vi.fn();
beforeEach(() => {
  warning.mockReset();
  useStore.getState().setMessageApi({ warning, success: vi.fn(), error: vi.fn(), info: vi.fn() });
});
afterEach(cleanup);

const photo = (n: number) => new File(['x'], `p${n}.png`, { type: 'image/png' });

function pick(files: File[]) {
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  fireEvent.change(input);
}

describe('photo limit', () => {
  it.each([
    ['five picked into an empty grid', [], 5, 4],
    ['two picked with three present', ['a', 'b', 'c'], 2, 1],
  ])('%s: takes the room left and says the limit', (_, present, picked, taken) => {
    const onFiles = vi.fn();
    render(<ImageGrid images={present} max={4} onChange={() => {}} onFiles={onFiles} limitText={(n) => `最多 ${n} 张`} />);
    pick(Array.from({ length: picked }, (_, i) => photo(i)));
    expect(onFiles).toHaveBeenCalledTimes(1);
    expect(onFiles.mock.calls[0][0]).toHaveLength(taken);
    expect(warning).toHaveBeenCalledWith('最多 4 张');
  });

  it('takes photos that fit without a warning', () => {
    const onFiles = vi.fn();
    render(<ImageGrid images={[]} max={4} onChange={() => {}} onFiles={onFiles} />);
    pick([photo(1), photo(2), photo(3), photo(4)]);
    expect(onFiles.mock.calls[0][0]).toHaveLength(4);
    expect(warning).not.toHaveBeenCalled();
  });
});

describe('a run the balance cannot pay', () => {
  const area = (cost: number) => (
    <SetGenerateArea testPrefix="poster" generating={false} disabled={false} onGenerate={() => {}} lastError="" onClearAll={() => {}} generationCost={cost} label="生成主图海报" />
  );

  it.each([
    [0, 120, true],
    [119, 120, true],
    [120, 120, false],
    // An unknown price refuses nothing: the service decides.
    [0, 0, false],
  ])('balance %i against price %i: refused %s', (balance, price, refused) => {
    useStore.setState({ pointsBalance: balance });
    render(area(price));
    const button = screen.getByTestId('poster-generate');
    expect((button as HTMLButtonElement).disabled).toBe(refused);
    expect(screen.queryByTestId('poster-balance-short')?.textContent ?? null).toBe(refused ? `珀币余额不足（当前 ${balance} 珀币）` : null);
  });
});

describe('buyer show cards', () => {
  it('show the reason of a failed card on the card itself', () => {
    const card = { id: 'c1', title: '图1', prompt: 'p', status: 'failed', error: '珀币不足：需要 40 珀币' } as BuyerCard;
    render(<ResultGrid cards={[card]} ratio="1:1" root="" shownUrl={() => ''} onView={() => {}} onEditPrompt={() => {}} onDelete={() => {}} onRegenerate={() => {}} regeneratePrice={40} />);
    expect(screen.getByTestId('buyer-card-error').textContent).toBe('生成失败珀币不足：需要 40 珀币');
  });
});
