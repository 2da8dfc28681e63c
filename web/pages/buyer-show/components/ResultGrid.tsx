// The result column: one card per image of the run, in the run's ratio, with the card's right-click
// menu; a finished card opens its large view on a click.
import { Empty, Spin } from 'antd';
import { CardMenu } from '../../../kits/generation/CardMenu';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import { toast } from '../../../kits/generation/toast';
import { buyerCardMenu } from '../cardMenu';
import type { BuyerCard } from '../generation';
import { UnsavedMark } from '../../../services/saving';
import { rejectionText } from '../../../services/rejectionText';
import type { ShownPrice } from '../../../kits/generation/priceLabel';

interface Props {
  cards: BuyerCard[];
  ratio: string;
  root: string;
  shownUrl: (card: BuyerCard) => string;
  onView: (card: BuyerCard) => void;
  onEditPrompt: (card: BuyerCard) => void;
  onDelete: (card: BuyerCard) => void;
  onRegenerate: (card: BuyerCard) => void;
  regeneratePrice: number | ShownPrice;
}

const copyPrompt = (prompt: string) =>
  void navigator.clipboard
    ?.writeText(prompt)
    .then(() => toast('success', '已复制提示词'))
    .catch((e) => toast('error', `复制失败: ${rejectionText(e, String(e))}`));

// The reason stays on the card: a tooltip alone hides it from a seller who never hovers.
function FailedReason({ error }: { error?: string }) {
  return (
    <div style={{ color: '#ff4d4f', textAlign: 'center', padding: '0 8px', overflowWrap: 'anywhere' }} data-testid="buyer-card-error">
      <div>生成失败</div>
      {error && <div style={{ fontSize: 12 }}>{error}</div>}
    </div>
  );
}

export function ResultGrid({ cards, ratio, root, shownUrl, onView, onEditPrompt, onDelete, onRegenerate, regeneratePrice }: Props) {
  const menuFor = (card: BuyerCard) => ({
    items: buyerCardMenu(card, {
      root,
      imageUrl: shownUrl(card),
      onView: () => onView(card),
      onEditPrompt: () => onEditPrompt(card),
      onDelete: () => onDelete(card),
      onRegenerate: () => onRegenerate(card),
      regeneratePrice,
      onCopyPrompt: () => copyPrompt(card.prompt),
      notify: toast,
    }),
  });

  return (
    <div data-testid="buyer-show-results">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>生成结果</div>
      {cards.length === 0 ? (
        <Empty description="上传商品图后点击生成，结果会逐张显示在这里" />
      ) : (
        <div className={styles.resultGrid}>
          {cards.map((card) => (
            <CardMenu key={card.id} menu={menuFor(card)}>
              <div className={styles.resultCard} style={{ aspectRatio: ratio.replace(':', ' / ') }} data-testid="buyer-card" data-status={card.status}>
                {card.status === 'success' && shownUrl(card) ? (
                  <img className={styles.resultImage} src={shownUrl(card)} alt={card.title} onClick={() => onView(card)} />
                ) : (
                  <div className={styles.resultOverlay}>
                    {card.status === 'failed' ? <FailedReason error={card.error} /> : <><Spin /><span>{card.status === 'queued' ? '排队中' : '生成中'}</span></>}
                  </div>
                )}
                <span className={styles.resultTitle}>{card.title}</span>
                {card.status === 'success' && !card.localPath && (
                  <div style={{ position: 'absolute', left: 4, right: 4, bottom: 4, background: 'rgba(255,255,255,0.9)', padding: 2 }}>
                    <UnsavedMark text={card.error || '未保存'} testId="buyer-unsaved" />
                  </div>
                )}
              </div>
            </CardMenu>
          ))}
        </div>
      )}
    </div>
  );
}
