import { describe, expect, it, vi } from 'vitest';
import { buyerCardMenu, type BuyerCardMenuDeps } from './cardMenu';
import type { BuyerCard } from './generation';

type Item = { key?: string; label?: unknown; disabled?: boolean; onClick?: (...a: unknown[]) => void; children?: Item[]; type?: string };

const card = (over: Partial<BuyerCard> = {}): BuyerCard => ({ id: 'buyer-1-0-abcd', title: '买家秀-1', prompt: 'p', status: 'success', localPath: '/shop/功能图/买家秀/a.png', ...over });

function setup(over: Partial<BuyerCardMenuDeps> = {}, c = card()) {
  const deps = {
    root: '/shop',
    imageUrl: 'http://127.0.0.1:9/a.png',
    onView: vi.fn(),
    onEditPrompt: vi.fn(),
    onDelete: vi.fn(),
    onRegenerate: vi.fn(),
    regeneratePrice: 40,
    onCopyPrompt: vi.fn(),
    notify: vi.fn(),
    store: { material: vi.fn().mockResolvedValue('x'), work: vi.fn().mockResolvedValue('y') },
    ...over,
  };
  const items = buyerCardMenu(c, deps) as Item[];
  const byKey = (key: string, list: Item[] = items): Item | undefined => {
    for (const i of list) {
      if (i.key === key) return i;
      const inner = i.children && byKey(key, i.children);
      if (inner) return inner;
    }
    return undefined;
  };
  return { deps, items, byKey };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('buyer-show card menu', () => {
  it('is the gallery item menu followed by the card actions', () => {
    const { items, byKey, deps } = setup();
    const keys = items.filter((i) => i.type !== 'divider').map((i) => i.key);
    expect(keys.slice(0, 1)).toEqual(['view']);
    expect(keys).toEqual(expect.arrayContaining(['send-material', 'send-work', 'edit-prompt', 'delete']));
    expect(keys.slice(-2)).toEqual(['regen', 'copy']);
    expect(byKey('send-material')!.children!.map((c) => c.label)).toEqual(['模特', '白底图', '背景素材', '主体素材']);
    expect(byKey('send-work')!.children!.map((c) => c.label)).toContain('服装');
    byKey('delete')!.onClick!();
    byKey('edit-prompt')!.onClick!();
    byKey('regen')!.onClick!();
    expect(deps.onDelete).toHaveBeenCalledTimes(1);
    expect(deps.onEditPrompt).toHaveBeenCalledTimes(1);
    expect(deps.onRegenerate).toHaveBeenCalledTimes(1);
  });

  it('offers the full view only for a finished card with a picture', () => {
    expect(setup().byKey('view')!.disabled).toBe(false);
    expect(setup({}, card({ status: 'running' })).byKey('view')!.disabled).toBe(true);
    expect(setup({ imageUrl: '' }).byKey('view')!.disabled).toBe(true);
  });

  it('stores the shown picture into the chosen library and says where', async () => {
    const { byKey, deps } = setup();
    byKey('send-material:白底图')!.onClick!();
    byKey('send-work:家居')!.onClick!();
    await flush();
    expect(deps.store.material).toHaveBeenCalledWith('/shop', 'http://127.0.0.1:9/a.png', '白底图', undefined);
    expect(deps.store.work).toHaveBeenCalledWith('/shop', 'http://127.0.0.1:9/a.png', '家居', undefined);
    expect((deps.notify as ReturnType<typeof vi.fn>).mock.calls).toEqual([
      ['success', '已发送到素材库 - 白底图'],
      ['success', '已发送到作品库 - 家居'],
    ]);
  });

  it.each([
    ['no shop', { root: '' }, '图片或店铺目录为空，无法发送', 0],
    ['no picture', { imageUrl: '' }, '图片或店铺目录为空，无法发送', 0],
    ['a failed write', { store: { material: vi.fn(), work: vi.fn().mockRejectedValue(new Error('disk full')) } }, '发送作品库失败', 1],
  ])('refuses or reports %s', async (_name, over, text, writes) => {
    const { byKey, deps } = setup(over as Partial<BuyerCardMenuDeps>);
    byKey('send-work:服装')!.onClick!();
    await flush();
    expect(deps.notify).toHaveBeenCalledWith('error', text);
    expect((deps.store.work as ReturnType<typeof vi.fn>).mock.calls.length).toBe(writes);
  });
});
