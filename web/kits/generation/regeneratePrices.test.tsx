// Every regeneration and redraw a result card offers is paid: its menu item or button names what it
// charges, in the one label form, and "?" when the estimate failed rather than a number it would
// not charge.
import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen } from '@testing-library/react';
import { App as AntApp } from 'antd';
import type { ShownPrice } from './priceLabel';
import { buyerCardMenu } from '../../pages/buyer-show/cardMenu';
import type { BuyerCard } from '../../pages/buyer-show/generation';
import { ResultColumn, slotMenu as detailSlotMenu } from '../../pages/detail-page/components/ResultColumn';
import { TryonResults } from '../../pages/model-tryon/components/TryonResults';
import type { TryonTask } from '../../pages/model-tryon/state';
import { slotMenuItems } from './sets/slotMenu';
import { FusionSlotCards } from '../../pages/fusion/components/FusionSlotCards';
import type { FusionSlot } from '../../pages/fusion/state';
import { WhiteBgResultCard } from '../../pages/white-background/components/WhiteBgResultCard';
import type { WhiteBgItem } from '../../pages/white-background/generation';
import type { ResultSlot } from './sets';
import { resultMenuItems } from '../../pages/detail-transform/workbench/resultMenu';
import { ResultColumn as WorkbenchResults } from '../../pages/detail-transform/workbench/components/ResultColumn';
import type { TransformSlot } from '../../pages/detail-transform/workbench/slots';
import { EditPromptDialog } from './sets/EditPromptDialog';
import { RegeneratePromptModal } from './resultModals';

configure({ asyncUtilTimeout: 10000 });
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const noop = () => {};
type Status = 'success' | 'failed';

const labelsOf = (items: unknown[] | undefined) =>
  (items ?? []).flatMap((i) => (i && typeof i === 'object' && 'label' in i && typeof i.label === 'string' ? [i.label] : []));

/** The labels of the open context menu and the card's own buttons. */
function shownLabels(testId: string): string[] {
  fireEvent.contextMenu(screen.getByTestId(testId));
  const menus = document.querySelectorAll('.ant-dropdown:not(.ant-dropdown-hidden) > ul.ant-dropdown-menu');
  const menu = [...menus[menus.length - 1].querySelectorAll('.ant-dropdown-menu-title-content')].map((e) => e.textContent ?? '');
  const buttons = [...screen.getByTestId(testId).querySelectorAll('button')].map((b) => (b.textContent ?? '').trim());
  return [...menu, ...buttons];
}

interface Row {
  name: string;
  status: Status;
  /** Every label the card shows for the given price of one regeneration. */
  labels: (status: Status, price: number | ShownPrice) => string[];
  paid: (status: Status) => string[];
}

const ROWS: Row[] = [
  {
    name: 'detail page card menu',
    status: 'success',
    labels: (status, price) => labelsOf(detailSlotMenu({ positionId: 'hero', positionLabel: '首屏', status, versions: [], currentVersion: 0 } as unknown as ResultSlot, price, price)),
    paid: (status) => (status === 'success' ? ['局部重绘', '重新生成'] : ['重试（重新生成）']),
  },
  {
    name: 'detail page card',
    status: 'failed',
    labels: (status, price) => {
      const slot = { positionId: 'hero', positionLabel: '首屏', status, versions: status === 'success' ? [{ url: PNG }] : [], currentVersion: 0 } as unknown as ResultSlot;
      render(
        <AntApp>
          <ResultColumn slots={[slot]} urlOf={() => PNG} restored={false} submitting={false} regeneratePrice={price} onMenu={noop} onSaveToWorks={noop} onTaskCentre={noop} onSavedSets={noop} onClear={noop} />
        </AntApp>,
      );
      return [...screen.getByTestId('set-card').querySelectorAll('button')].map((b) => (b.textContent ?? '').trim());
    },
    paid: (status) => (status === 'failed' ? ['重试'] : []),
  },
  {
    name: 'set page card menu',
    status: 'success',
    labels: (status, price) => labelsOf(slotMenuItems({ status }, price, price)),
    paid: (status) => (status === 'success' ? ['局部重绘', '重新生成'] : ['重试（重新生成）']),
  },
  {
    name: 'try-on folder batch row',
    status: 'failed',
    labels: (status, price) => {
      const row = { id: 't1', title: '连衣裙', status, batch: true, batchEnabled: true, prompt: 'p', productName: 'dress.png' } as unknown as TryonTask;
      render(
        <AntApp>
          <TryonResults tasks={[row]} urlOf={() => ''} ratio="3:4" summary="" rootPath="/shop" batchMode batchHeader="文件夹批量" batchRunning={false} regeneratePrice={price}
            onPreview={noop} onRegenerate={noop} onEdit={noop} onCopy={noop} onRemove={noop} onSwitch={noop} />
        </AntApp>,
      );
      return [...screen.getByTestId('tryon-batch-row').querySelectorAll('button')].map((b) => (b.textContent ?? '').trim());
    },
    paid: (status) => (status === 'failed' ? ['重生成'] : []),
  },
  {
    name: 'buyer-show card menu',
    status: 'success',
    labels: (status, price) =>
      labelsOf(
        buyerCardMenu({ id: 'b1', title: '买家秀-1', prompt: 'p', status } as BuyerCard, {
          root: '/shop', imageUrl: PNG, onView: noop, onEditPrompt: noop, onDelete: noop, onRegenerate: noop, onCopyPrompt: noop, notify: noop, regeneratePrice: price,
        }),
      ),
    paid: () => ['重生成'],
  },
  {
    name: 'fusion card menu',
    status: 'success',
    labels: (status, price) => {
      const slot = { positionId: 'reuse_1', positionLabel: '复用背景 1', status, versions: status === 'success' ? [{ url: PNG, prompt: 'p' }] : [], currentVersion: 0, prompt: 'p' } as FusionSlot;
      render(
        <AntApp>
          <FusionSlotCards slots={[slot]} rootPath="/shop" regeneratePrice={price} onRegenerate={noop} onEditPrompt={() => true} onSwitchVersion={noop} onRemove={noop} />
        </AntApp>,
      );
      return shownLabels('fusion-slot');
    },
    paid: () => ['重新生成'],
  },
  {
    name: 'white-background card',
    status: 'success',
    labels: (status, price) => {
      const item = { id: 'wb-1', sourceUrl: 'https://cdn.example/cup.png', sourceName: 'cup.png', prompt: '纯白色背景', status, imageUrl: status === 'success' ? PNG : undefined } as WhiteBgItem;
      render(
        <AntApp>
          <WhiteBgResultCard item={item} rootPath="/shop" regeneratePrice={price} onRegenerate={noop} onEdit={noop} onCopy={noop} onRemove={noop} />
        </AntApp>,
      );
      return shownLabels('white-bg-result');
    },
    paid: () => ['重生成'],
  },
  {
    name: 'replica and replace workbench card menu',
    status: 'success',
    labels: (status, price) => labelsOf(resultMenuItems({ status }, { redraw: price, inpaint: price })),
    paid: (status) => (status === 'success' ? ['局部重绘', '重绘'] : ['重试']),
  },
  {
    name: 'replica and replace workbench card',
    status: 'failed',
    labels: (status, price) => {
      const slot = { positionId: 'page-2', positionLabel: '第2页', status, versions: status === 'success' ? [{ url: PNG }] : [], currentVersion: 0 } as unknown as TransformSlot;
      // the second page is priced as the second page, not as the first
      const pageCosts = [{ total: 999 }, typeof price === 'number' ? { total: price } : price];
      render(
        <AntApp>
          <WorkbenchResults title="复刻结果" slots={[slot]} counts={{ total: 1, active: 0, success: 0, failed: 1 }} aspectRatio="3:4" referenceSizes={[]} urlOf={() => PNG} pageCosts={pageCosts}
            onMenu={noop} onOpen={noop} onRetry={noop} onHistory={noop} onSave={noop} onClear={noop} />
        </AntApp>,
      );
      return [...screen.getByTestId('set-card').querySelectorAll('button')].map((b) => (b.textContent ?? '').trim());
    },
    paid: (status) => (status === 'failed' ? ['重试'] : []),
  },
  {
    name: 'set page edited prompt dialog',
    status: 'success',
    labels: (_status, price) => {
      render(<EditPromptDialog open label="首屏" initialPrompt="p" onConfirm={noop} onClose={noop} texts={{ ok: '以新提示词重新生成' }} price={price} />);
      return [...document.querySelectorAll('.ant-modal-footer button')].map((b) => (b.textContent ?? '').trim());
    },
    paid: () => ['以新提示词重新生成'],
  },
  {
    name: 'card edited prompt dialog',
    status: 'success',
    labels: (_status, price) => {
      render(<RegeneratePromptModal open label="模特-1" text="p" onText={noop} onConfirm={noop} onClose={noop} price={price} />);
      return [...document.querySelectorAll('.ant-modal-footer button')].map((b) => (b.textContent ?? '').trim());
    },
    paid: () => ['确认重生成'],
  },
];

describe('regenerations on result cards show their price', { timeout: 60000 }, () => {
  const cases = ROWS.flatMap((row) =>
    (['success', 'failed'] as Status[]).flatMap((status) => [
      { row, status, price: 40 as number | ShownPrice, shown: '40' },
      { row, status, price: { total: 40, error: '模型未配置价格' }, shown: '?' },
    ]),
  );
  it.each(cases.map((c) => [c.row.name, c.status, c.shown, c] as const))('%s, %s card: %s', (_n, status, shown, { row, price }) => {
    const labels = row.labels(status, price);
    for (const label of row.paid(status)) expect(labels).toContain(`${label}（${shown} 珀币）`);
    // no paid regeneration is offered without its price (an 编辑… item only opens the prompt
    // dialog, whose button carries the price)
    expect(labels.filter((l) => /重新生成|重生成|重绘|重试/.test(l) && !/^编辑/.test(l) && !/珀币）$/.test(l))).toEqual([]);
  });
});
