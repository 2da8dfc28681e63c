// 买家秀: photos that look like real customers' own pictures of a product they bought.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Space } from 'antd';
import { useState } from 'react';
import { useStore } from '../../shell/store';
import { priceLabel } from '../../kits/generation/priceLabel';
import { BalanceShortNote, useBalanceShort } from '../../kits/generation/BalanceShort';
import { countRuns, runCountsText } from '../../kits/generation/ActionArea';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { RegeneratePromptModal, ResultPreviewModal } from '../../kits/generation/resultModals';
import { BUYER_DIR, type BuyerCard } from './generation';
import { BUYER_HELP } from './help';
import { useBuyerCards, useBuyerInputs } from './state';
import { useBuyerModels } from './models';
import { useBuyerResults } from './results';
import { useBuyerRuns, useCardMetadata } from './runs';
import { InputPanel } from './components/InputPanel';
import { ResultGrid } from './components/ResultGrid';

export function EcommerceFeatureImage() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const inputs = useBuyerInputs(rootPath);
  const cardList = useBuyerCards();
  const { cards } = cardList;
  const models = useBuyerModels(inputs.settings);
  const metadataOf = useCardMetadata(inputs, models);
  const { shownUrl, clearDisplay } = useBuyerResults(cardList);
  const runs = useBuyerRuns(inputs, models, cardList, metadataOf, clearDisplay);
  const [preview, setPreview] = useState<BuyerCard | null>(null);
  const [editing, setEditing] = useState<BuyerCard | null>(null);
  const [editText, setEditText] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const short = useBalanceShort(models.generateCost.total);

  const editPrompt = (card: BuyerCard) => {
    setEditing(card);
    setEditText(card.prompt);
  };

  return (
    <>
      <EcommerceLayout
        title="买家秀"
        titleExtra={
          <Space>
            <Button size="small" icon={<ReloadOutlined />} onClick={runs.reset}>刷新页面（F5）</Button>
            <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
          </Space>
        }
        hideMaterialsSection
        operationPanel={<InputPanel inputs={inputs} models={models} analysing={runs.analysing} onAnalyze={runs.onAnalyze} />}
        actionArea={
          <>
            <Button type="primary" block loading={runs.generating} disabled={short} onClick={() => void runs.onGenerate()} data-testid="buyer-generate">
              {priceLabel('生成买家秀', models.generateCost.total)}
            </Button>
            <BalanceShortNote price={models.generateCost.total} testId="buyer-balance-short" />
          </>
        }
        actionStatus={runCountsText(countRuns(cards))}
        previewPanel={
          <ResultGrid
            cards={cards}
            ratio={inputs.settings.ratio}
            root={rootPath}
            shownUrl={shownUrl}
            onView={setPreview}
            onEditPrompt={editPrompt}
            onDelete={(card) => cardList.removeCard(card.id)}
            onRegenerate={(card) => void runs.regenerate(card)}
            regeneratePrice={models.regenerateCost}
          />
        }
        rootPath={rootPath}
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={BUYER_DIR}
              height="45vh"
              onSendToReference={(url) => inputs.addFromGallery('product', url)}
              onSendToBrandRef={(url: string) => inputs.addFromGallery('style', url)}
              onEditImage={cardList.addGalleryCard}
            />
          ) : undefined
        }
      />
      <ResultPreviewModal open={!!preview} title={preview?.title || '查看大图'} url={preview ? shownUrl(preview) : ''} onClose={() => setPreview(null)} />
      <RegeneratePromptModal
        open={!!editing}
        label={editing?.title ?? ''}
        text={editText}
        onText={setEditText}
        hint="编辑当前图提示词，确认后仅重生成这一张"
        price={models.regenerateCost}
        onClose={() => setEditing(null)}
        onConfirm={(text) => {
          const card = editing!;
          setEditing(null);
          void runs.regenerate(card, text);
        }}
      />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={BUYER_HELP} width={620} />
    </>
  );
}

export default EcommerceFeatureImage;
