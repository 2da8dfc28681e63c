// The panel's picture: its natural size, the width each tab draws it at, and the saving road
// every tab's output takes (a shop is needed; the works category is asked first).
import { useEffect, useState } from 'react';
import { loadImageSize } from '../../../services/files/canvasImage';
import { toast } from '../../../kits/generation/toast';
import { savePanelOutputs, type PanelOutput } from '../panelSave';
import { rejectionText } from '../../../services/rejectionText';

export type NaturalSize = { w: number; h: number };

export function useNaturalImage(url: string | undefined) {
  const [size, setSize] = useState<NaturalSize | null>(null);
  useEffect(() => {
    setSize(null);
    if (!url) return;
    let live = true;
    // The same road as the crop's load, so both are answered alike.
    void loadImageSize(url).then((s) => live && s && setSize({ w: s.width, h: s.height }));
    return () => {
      live = false;
    };
  }, [url]);
  return size;
}

/**
 * Tracks the width the image is drawn at. A callback ref, because the box lives in a tab pane
 * that is first rendered when the tab is opened, long after the panel mounted.
 */
export function useDisplayWidth() {
  const [el, setEl] = useState<HTMLDivElement | null>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [el]);
  return { ref: setEl, width };
}

/** The picture's size when drawn `width` wide, once both are known. */
export const displayOf = (natural: NaturalSize | null, width: number) => (natural && width ? { w: width, h: Math.round((width * natural.h) / natural.w) } : null);

export interface PanelWorkOptions {
  projectRootPath?: string | null;
  saveType: string;
  confirmCategory: (count: number) => Promise<string | null>;
  /** Shows the saved picture. */
  setImage: (url: string) => void;
}

/** One save at a time: `run` refuses without a shop and reports a failure; `save` writes outputs. */
export function usePanelWork({ projectRootPath, saveType, confirmCategory, setImage }: PanelWorkOptions) {
  const [busy, setBusy] = useState(false);

  const save = async (outputs: PanelOutput[]) => {
    const result = await savePanelOutputs(outputs, { root: projectRootPath, saveType }, { confirmCategory });
    if (!result) return;
    setImage(result.displayUrl);
    toast('success', result.message);
  };

  const run = async (task: () => Promise<void>, failure: string) => {
    if (!projectRootPath) {
      toast('error', '请先在项目中操作');
      return;
    }
    setBusy(true);
    try {
      await task();
    } catch (e) {
      toast('error', rejectionText(e, failure));
    } finally {
      setBusy(false);
    }
  };

  return { busy, save, run };
}

export type PanelWork = ReturnType<typeof usePanelWork>;
