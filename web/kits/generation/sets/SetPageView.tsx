// The view of a set page: the frame (title, refresh and help, the parameter column beside the
// results, the shop gallery below), the results pane, and the dialogs the cards open.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Col, Empty, Row, Space, Typography } from 'antd';
import type { ReactNode } from 'react';
import { PINNED_PANE } from '../ActionArea';
import { GalleryBrowser } from '../gallerySlot';
import { HelpDialog } from '../HelpDialog';
import { InsufficientPointsDialog } from '../InsufficientPointsDialog';
import { InpaintModal } from '../../gallery/inpaint/InpaintModal';
import type { InpaintSaveResult } from '../../gallery/inpaint/InpaintEditor';
import { useInpaintPrices } from '../../gallery/inpaint/useInpaintPrices';
import type { SetTarget } from '../../../services/saving';
import type { SetImageKind } from './imageIntake';
import { MetadataDialog } from './MetadataDialog';
import { SlotMetaSummary } from './SlotMetaSummary';
import { SetHistoryDialog } from './SetHistoryDialog';
import { SetPreviewDialog } from './SetPreviewDialog';
import { SetResultCard } from './SetResultCard';
import { SlotPromptDialog } from './SlotPromptDialog';
import { slotMenuItems } from './slotMenu';
import { priceLabel } from '../priceLabel';
import { readVersionMetadata } from './slotFiles';
import type { SetPageFolder } from './setRun';
import { countSlots, currentVersionOf, type ResultSlot, type SlotCounts } from './types';
import type { SetView } from './useSetView';

/** How a set page looks: its texts, test ids, grid and dialog widths. */
export interface SetPageLook {
  title: string;
  refreshText: string;
  resultsTitle: string;
  helpText: string;
  testId: string;
  gridTestId: string;
  gridColumns: string;
  minHeight?: string;
  cardRatio?: string;
  helpWidth?: number;
  metadataWidth?: number;
  /** The metadata dialog also shows what the slot's file records. */
  fileMetadata?: boolean;
}

export interface SetPageActions<T extends ResultSlot> {
  onRefresh: () => void;
  regenerate: (slot: T, prompt?: string) => void;
  onSave: () => void;
  onClear: () => void;
  loadSet: (groupId: string, folder: string) => void;
  onInpaintSaved: (slot: T, r: InpaintSaveResult) => Promise<void> | void;
  /** The slot's place in its set file, for the saver to enter an inpainted picture there. */
  inpaintSet?: (slot: T) => Omit<SetTarget, 'keepHeader'> | undefined;
  /** Why the slot's picture cannot be inpainted; '' when it can. */
  inpaintRefusal: (slot: T) => string;
}

interface ViewParts<T extends ResultSlot> {
  page: {
    rootPath: string;
    folder: SetPageFolder;
    view: SetView<T>;
    state: { session: { tasks: T[] }; patchSlot: (positionId: string, patch: Partial<T>) => void; removeSlot: (positionId: string) => void };
    intake: { addFromGallery: (kind: SetImageKind) => (url: string) => void };
  };
  look: SetPageLook;
  actions: SetPageActions<T>;
}

export interface SetPageViewProps<T extends ResultSlot> extends ViewParts<T> {
  column: ReactNode;
  /** The price of one card's regeneration, shown on its menu item and retry button. */
  regenerateCost?: number;
  /** The run's counts as the page shows them. */
  summary: (counts: SlotCounts) => ReactNode;
}

export function SetPageView<T extends ResultSlot>({ column, summary, ...parts }: SetPageViewProps<T>) {
  const { page, look, actions } = parts;
  const { view, rootPath } = page;
  return (
    <div style={{ padding: 16, ...(look.minHeight ? { minHeight: look.minHeight } : {}) }} data-testid={look.testId}>
      <Space style={{ marginBottom: 12 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          {look.title}
        </Typography.Title>
        <Button icon={<ReloadOutlined />} onClick={actions.onRefresh}>{look.refreshText}</Button>
        <Button icon={<QuestionCircleOutlined />} onClick={() => view.setHelpOpen(true)}>查看帮助</Button>
      </Space>
      <Row gutter={16}>
        <Col span={8}>{column}</Col>
        <Col span={16} style={PINNED_PANE}>
          <SetResultsPane {...parts} summary={summary} />
        </Col>
      </Row>
      {rootPath && (
        <div style={{ marginTop: 16 }}>
          <GalleryBrowser
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir={page.folder.dir}
            height="53vh"
            onSendToReference={page.intake.addFromGallery('product')}
            onSendToBrandRef={page.intake.addFromGallery('style')}
          />
        </div>
      )}
      <SetSlotDialogs {...parts} />
    </div>
  );
}

function SetResultsPane<T extends ResultSlot>({ page, look, actions, summary, regenerateCost }: ViewParts<T> & Pick<SetPageViewProps<T>, 'summary' | 'regenerateCost'>) {
  const { view, state } = page;
  const slots = state.session.tasks;
  const counts = countSlots(slots);
  const onMenu = view.onMenu({ inpaintRefusal: actions.inpaintRefusal, regenerate: (slot) => actions.regenerate(slot), remove: (slot) => state.removeSlot(slot.positionId) });
  const shownUrl = (slot: T) => (slot.status === 'success' ? view.urlOf(slot, slot.currentVersion) : '');
  const inpaintPrices = useInpaintPrices(slots.map(shownUrl));
  return (
    <>
      <Space style={{ marginBottom: 8 }} wrap>
        <Typography.Text strong>{look.resultsTitle}</Typography.Text>
        {summary(counts)}
        <Button onClick={() => void view.history.openHistory()}>加载历史套图</Button>
        <Button disabled={counts.success === 0} onClick={actions.onSave}>保存到作品库</Button>
        <Button onClick={actions.onClear}>清空结果</Button>
      </Space>
      {slots.length === 0 ? (
        <Empty description="生成结果将显示在这里" />
      ) : (
        <div style={{ display: 'grid', gridTemplateColumns: look.gridColumns, gap: 12 }} data-testid={look.gridTestId}>
          {slots.map((slot) => (
            <SetResultCard
              key={slot.positionId}
              slot={slot}
              imageUrl={view.urlOf(slot, slot.currentVersion)}
              menuItems={slotMenuItems(slot, regenerateCost, inpaintPrices[shownUrl(slot)] ?? 0)}
              onMenuClick={(k) => onMenu(slot, k)}
              onOpen={() => slot.status === 'success' && view.setPreview(slot)}
              onRetry={() => actions.regenerate(slot)}
              labelChars={SET_LABEL_CHARS}
              {...(regenerateCost === undefined ? {} : { texts: { retry: priceLabel('重试', regenerateCost) } })}
              {...(look.cardRatio ? { aspectRatio: look.cardRatio } : {})}
            />
          ))}
        </div>
      )}
    </>
  );
}

/** A set page's card names its place whole (a poster's "卖点展示图", an inspiration screen's title). */
const SET_LABEL_CHARS = 24;

function SetSlotDialogs<T extends ResultSlot>({ page, look, actions, regenerateCost }: ViewParts<T> & Pick<SetPageViewProps<T>, 'regenerateCost'>) {
  const { view, state } = page;
  const { preview, metaSlot, inpaintSlot, history } = view;
  const loadMetadata = async () => (metaSlot && look.fileMetadata ? readVersionMetadata(currentVersionOf(metaSlot), view.fileCtx) : null);
  const selectVersion = (i: number) => {
    if (!preview) return;
    state.patchSlot(preview.positionId, { currentVersion: i } as Partial<T>);
    view.setPreview({ ...preview, currentVersion: i });
  };
  return (
    <>
      <HelpDialog open={view.helpOpen} onClose={() => view.setHelpOpen(false)} text={look.helpText} {...(look.helpWidth ? { width: look.helpWidth } : {})} />
      <InsufficientPointsDialog open={view.pointsDialog} onClose={() => view.setPointsDialog(false)} />
      <SetPreviewDialog slot={preview} urlOf={(s, i) => view.urlOf(s as T, i)} onSelectVersion={selectVersion} onClose={() => view.setPreview(null)} />
      <SlotPromptDialog slot={view.editing} fileCtx={view.fileCtx} onRegenerate={actions.regenerate} onClose={() => view.setEditing(null)} price={regenerateCost} />
      <MetadataDialog
        open={!!metaSlot}
        {...(look.metadataWidth ? { width: look.metadataWidth } : {})}
        title={'元数据 - ' + (metaSlot?.positionLabel ?? '')}
        load={loadMetadata}
        onClose={() => view.setMetaSlot(null)}
        prompt={(metaSlot && (currentVersionOf(metaSlot)?.prompt || metaSlot.prompt)) || ''}
        summary={metaSlot && <SlotMetaSummary slot={metaSlot} />}
      />
      <SetHistoryDialog
        open={history.open}
        title="加载历史套图"
        loading={history.loading}
        rows={history.rows}
        emptyText="暂无已保存的套图"
        onLoad={(id) => actions.loadSet(id, history.folderOf(id, view.dir))}
        onClose={history.close}
      />
      <InpaintModal
        open={!!inpaintSlot}
        onCancel={() => view.setInpaintSlot(null)}
        imageUrl={inpaintSlot ? view.urlOf(inpaintSlot, inpaintSlot.currentVersion) : undefined}
        originalFilePath={inpaintSlot ? currentVersionOf(inpaintSlot)?.localPath : undefined}
        onSaved={(r) => (inpaintSlot ? actions.onInpaintSaved(inpaintSlot, r) : undefined)}
        set={inpaintSlot ? actions.inpaintSet?.(inpaintSlot) : undefined}
      />
    </>
  );
}
