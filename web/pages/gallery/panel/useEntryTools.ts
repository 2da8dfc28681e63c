// The image tools of the panel: which of them the service offers and what they cost, resolution
// conversion, white background (shown, or silent and saved at once), inpaint, and the hand-over
// of a picture or a set's pictures to the page's second reference.
import { App as AntApp } from 'antd';
import { useEffect, useState } from 'react';
import { apiClient } from '../../../shell/apiClient';
import { useStore } from '../../../shell/store';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import { getDefaultFeatureTemplateId, listFeatureTemplates } from '../../../services/templates/featureTemplateStore';
import { readSilentMode, writeSilentMode } from '../../../kits/gallery/galleryConstants';
import { lastName } from '../../../kits/gallery/galleryFiles';
import { inpaintPriceOf } from '../../../kits/gallery/inpaint/useInpaintPrices';
import type { ShownPrice } from '../../../kits/generation/priceLabel';
import { convertEntryImage, entryDisplayUrl, type ConvertResult } from '../../../kits/gallery/tools/convertImage';
import { composeWhiteBgPrompt, silentTemplate, WHITE_BG_FEATURE_KEY } from '../../../kits/gallery/tools/imageTools';
import { SILENT_WAIT_MS, materialFileName, submitWhiteBg, waitWhiteBg, whiteBgSavePlan, whiteBgSubmission } from '../../../kits/gallery/tools/whiteBackground';
import { settledSave } from '../../../services/saving';
import type { PanelDialogState } from './usePanelDialogs';
import { rejectionText } from '../../../services/rejectionText';

/** A set card acts on its cover file for the file tools. */
export function coverOf(entry: GalleryEntry): GalleryEntry {
  if (!entry.setKind) return entry;
  return { ...entry, name: lastName(entry.path), setKind: undefined, setImages: undefined, setGroupId: undefined };
}

/** The picture of an entry as a page takes it. */
export const urlOf = async (entry: GalleryEntry) => entryDisplayUrl(entry);

export interface BrandRefTargets {
  onSendToBrandRef?: (url: string) => void;
  onSendToBrandRefBatch?: (urls: string[]) => void;
}

export function useEntryTools(root: string, dialogs: PanelDialogState, reload: () => void, brandRef: BrandRefTargets) {
  const { message } = AntApp.useApp();
  const drawingModel = useStore((s) => s.selectedDrawingModel);
  const [keepShortEdge, setKeepShortEdge] = useState(true);
  const [silent, setSilent] = useState(readSilentMode);
  const [switches, setSwitches] = useState({ inpaint: true, whiteBg: true });

  // Which tools the service offers; a failed question keeps them on.
  useEffect(() => {
    let alive = true;
    apiClient
      .get<{ success?: boolean; available?: Record<string, boolean> }>('/task-types/available')
      .then((a) => {
        if (!alive) return;
        const av = a?.available ?? {};
        setSwitches({ inpaint: av.inpaint !== false, whiteBg: av.white_background !== false });
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [root]);

  // Priced as the tools submit: white background with the chosen drawing model at the 1K tier;
  // inpaint without a model, at the size plan of the picture's own size, as the editor submits it.
  const inpaintPriceOfEntry = async (e: GalleryEntry): Promise<ShownPrice> => (e.mediaType === 'image' || !e.mediaType ? inpaintPriceOf(await urlOf(coverOf(e))) : { total: 0 });
  const whiteBgUnit = useSubmissionCost(whiteBgSubmission('', '', drawingModel)).total;

  const toggleSilent = () => {
    const next = !silent;
    setSilent(next);
    writeSilentMode(next);
    message.info(next ? '已开启静默模式：白底图不弹出回显界面' : '已关闭静默模式：白底图显示回显界面');
  };

  const convertDone = (r: ConvertResult) => {
    message.success(`已生成 ${r.name}（${r.width}×${r.height}）`);
    dialogs.setCustomConvert(null);
    reload();
  };
  const convertFailed = (e: unknown) => {
    console.error('[convert-resolution] 转换失败:', e);
    message.error(rejectionText(e, '转换分辨率失败'));
  };
  const convert = async (entry: GalleryEntry, w: number, h: number) => {
    try {
      const r = await convertEntryImage(coverOf(entry), root, w, h, { keepShortEdge });
      convertDone(r);
    } catch (e) {
      convertFailed(e);
    }
  };

  const runSilentWhiteBg = async (list: GalleryEntry[]) => {
    message.info(`白底图静默处理中，共 ${list.length} 张...`);
    try {
      const templates = await listFeatureTemplates(WHITE_BG_FEATURE_KEY, WHITE_BG_FEATURE_KEY);
      const t = silentTemplate(templates, getDefaultFeatureTemplateId(WHITE_BG_FEATURE_KEY));
      const prompt = composeWhiteBgPrompt(t?.content ?? '', t);
      let saved = 0;
      for (let i = 0; i < list.length; i++) {
        try {
          const sub = await submitWhiteBg(await urlOf(list[i]), prompt, i, whiteBgSavePlan(root, materialFileName()));
          await waitWhiteBg(sub.taskId, SILENT_WAIT_MS);
          // The saver writes it; one it could not write yet stays under the header's notice.
          const save = await settledSave(sub.taskId);
          if (save.state === 'saved') saved++;
          else console.warn('[WhiteBg] 静默处理单张未保存:', save.reason);
        } catch (e) {
          console.warn('[WhiteBg] 静默处理单张失败:', e);
        }
      }
      message.success(`静默处理完成：${saved}/${list.length} 张已保存到素材库「白底图」`);
    } catch (e) {
      message.error(rejectionText(e, '静默处理失败'));
    }
    reload();
  };

  const whiteBg = (list: GalleryEntry[]) => {
    const images = list.filter((e) => e.mediaType !== 'audio' && e.mediaType !== 'video').map(coverOf);
    if (images.length === 0) return;
    if (silent) void runSilentWhiteBg(images);
    else dialogs.setWhiteBgEntries(images);
  };

  const openInpaint = async (e: GalleryEntry) => {
    const c = coverOf(e);
    dialogs.setInpaint({ url: await urlOf(c), path: c.originalFilePath || c.path });
  };

  const sendToBrandRef = async (entry: GalleryEntry) => {
    if (!brandRef.onSendToBrandRef) return;
    if (!entry.setKind) return brandRef.onSendToBrandRef(await urlOf(entry));
    const members = entry.getSetImages ? await entry.getSetImages() : entry.setImages ?? [];
    const urls = members.filter((m) => m.exists && m.url && (m.mediaType ?? 'image') === 'image').map((m) => m.url);
    if (urls.length === 0) return message.warning('套图内没有可用图片');
    if (brandRef.onSendToBrandRefBatch) brandRef.onSendToBrandRefBatch(urls);
    else urls.forEach((u) => brandRef.onSendToBrandRef!(u));
  };

  return {
    switches,
    inpaintPriceOfEntry,
    whiteBgUnit,
    silent,
    toggleSilent,
    keepShortEdge,
    toggleKeepShortEdge: () => setKeepShortEdge((v) => !v),
    convert,
    convertDone,
    convertFailed,
    whiteBg,
    openInpaint,
    sendToBrandRef,
  };
}

export type EntryTools = ReturnType<typeof useEntryTools>;
