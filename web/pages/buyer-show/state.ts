// The page's inputs and their page memory: product and reference images kept in the session, the
// settings, and the analysis box, whose text reaches the settings half a second after typing stops;
// the result cards, kept in the window's store.
import { useCallback, useRef, useState } from 'react';
import { BUYER_SHOW_KEY, useStore } from '../../shell/store';
import { writePageJson, type PageScope } from '../../shell/pageMemory';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptList, outlivesPage } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import { DEFAULT_BUYER_SELECTIONS, DEFAULT_BUYER_SUPPLEMENT } from '../../presets/buyerShow';
import { defaultAdvancedOptions } from '../../kits/generation/advancedOptions';
import { toast } from '../../kits/generation/toast';
import { BUYER_PAGE, MAX_BUYER_IMAGES, type BuyerCard, type BuyerSettings } from './generation';

const PRODUCTS_KEY = 'buyerShow:productImages';
const REFERENCES_KEY = 'buyerShow:referenceImages';
/** Everything the page keeps: its images, its memory and its cards. */
export const PAGE_SCOPE: PageScope = { pageKeys: [BUYER_PAGE], sessionPrefixes: ['buyerShow:'], localKeys: [BUYER_SHOW_KEY] };

// The lists are stored by the staged files' paths; an object address dies with the page.
const readList = (key: string): string[] => {
  try {
    const v = JSON.parse(sessionStorage.getItem(key) || '[]');
    return Array.isArray(v) ? v.filter(outlivesPage) : [];
  } catch {
    return [];
  }
};

export const defaultBuyerSettings = (): BuyerSettings => ({
  selections: { ...DEFAULT_BUYER_SELECTIONS },
  count: 2,
  supplement: DEFAULT_BUYER_SUPPLEMENT,
  analysisText: '',
  advanced: defaultAdvancedOptions(),
  ratio: '1:1',
  size: '1K',
});

/** The two image lists: product images, and the optional references (uploaded as style images). */
export type ImageKind = 'product' | 'style';
const ADDED_TEXT: Record<ImageKind, string> = { product: '已添加到商品图', style: '已添加到参考图' };

/** An image list kept in the session, shown again from the shop folder as the page opens; the page's reset clears the stored copy itself. */
function useSessionList(key: string, rootPath: string) {
  const [list, setList] = useState<string[]>(() => readList(key));
  useShownListAgain(list, rootPath, setList);
  const update = (next: string[]) => {
    setList(next);
    writePageJson(key, keptList(next));
  };
  return { list, update, clear: () => setList([]) };
}

export function useBuyerInputs(rootPath: string) {
  const lists: Record<ImageKind, ReturnType<typeof useSessionList>> = { product: useSessionList(PRODUCTS_KEY, rootPath), style: useSessionList(REFERENCES_KEY, rootPath) };
  const [settings, setSettings] = useState<BuyerSettings>(defaultBuyerSettings);
  const [analysisDraft, setAnalysisDraft] = useState('');
  const analysisTimer = useRef<ReturnType<typeof setTimeout>>();

  const patch = (p: Partial<BuyerSettings>) => setSettings((s) => ({ ...s, ...p }));

  const takeFiles = async (kind: ImageKind, files: File[], at?: number) => {
    const next = [...lists[kind].list];
    for (const file of files) {
      if (!file.type.startsWith('image/')) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (at === undefined && next.length >= MAX_BUYER_IMAGES) {
        toast('warning', `最多 ${MAX_BUYER_IMAGES} 张`);
        break;
      }
      const r = await uploadReferenceImage(file, kind);
      if (!r.success) {
        toast('error', r.error || '图片上传失败');
        continue;
      }
      const url = await normalizeToPersistableUrl(r.image.url, file, rootPath, 'buyer-show');
      if (at !== undefined) next[at] = url;
      else next.push(url);
    }
    lists[kind].update(next);
  };

  /** An image sent from the gallery. */
  const addFromGallery = (kind: ImageKind, url: string) => {
    const { list, update } = lists[kind];
    if (list.length >= MAX_BUYER_IMAGES) return toast('warning', `最多 ${MAX_BUYER_IMAGES} 张`);
    update([...list, url]);
    toast('success', ADDED_TEXT[kind]);
  };

  const onAnalysisDraft = (v: string) => {
    setAnalysisDraft(v);
    clearTimeout(analysisTimer.current);
    analysisTimer.current = setTimeout(() => patch({ analysisText: v }), 500);
  };
  const commitAnalysisDraft = () => patch({ analysisText: analysisDraft });
  /** A finished analysis fills the box and the settings at once. */
  const setAnalysis = (text: string) => {
    setAnalysisDraft(text);
    patch({ analysisText: text });
  };

  /** Back to an empty page; the stored copies go with the page's reset. */
  const clearInputs = () => {
    clearTimeout(analysisTimer.current);
    lists.product.clear();
    lists.style.clear();
    setSettings(defaultBuyerSettings());
    setAnalysisDraft('');
  };

  return {
    products: lists.product.list,
    references: lists.style.list,
    settings,
    analysisDraft,
    updateProducts: lists.product.update,
    updateReferences: lists.style.update,
    patch,
    takeFiles,
    addFromGallery,
    onAnalysisDraft,
    commitAnalysisDraft,
    setAnalysis,
    clearInputs,
  };
}

export type BuyerInputs = ReturnType<typeof useBuyerInputs>;

/** The result cards, kept in the store so that they outlive the page. */
export function useBuyerCards() {
  const cards = useStore((s) => s.buyerShowState.tasks as BuyerCard[]);
  const setCards = useStore((s) => s.setBuyerShowTasks);
  const patchCard = useCallback(
    (id: string, p: Partial<BuyerCard>) => setCards((list: BuyerCard[]) => list.map((c) => (c.id === id ? { ...c, ...p } : c))),
    [setCards],
  );
  const removeCard = (id: string) => {
    setCards((list: BuyerCard[]) => list.filter((c) => c.id !== id));
    toast('success', '已从显示区移除');
  };
  /** An image the gallery sends to be edited shows as a finished card. */
  const addGalleryCard = (url: string, absolutePath?: string) => {
    setCards((list: BuyerCard[]) => [...list, { id: `edit-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`, title: '图库导入', prompt: '', status: 'success', imageUrl: url, localPath: absolutePath }]);
    toast('success', '已添加到生成结果区');
  };
  return { cards, setCards, patchCard, removeCard, addGalleryCard };
}

export type BuyerCards = ReturnType<typeof useBuyerCards>;
