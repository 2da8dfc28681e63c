// What a set page shows around its slots: the folder the shown set was read from (a set of
// another page's folder can only be looked at), the slots' display addresses, the history list,
// the open dialogs, the run counter and the cards' context menu.
import { useRef, useState } from 'react';
import { toast } from '../toast';
import { OTHER_FOLDER_TEXT } from './failureText';
import { useSetHistory } from './setHistory';
import { useSlotDisplayUrls } from './useSlotDisplayUrls';
import type { ResultSlot } from './types';

export interface SlotMenuHandlers<T> {
  /** Why the slot's picture cannot be inpainted; '' when it can. */
  inpaintRefusal: (slot: T) => string;
  regenerate: (slot: T) => void;
  remove: (slot: T) => void;
}

export function useSetView<T extends ResultSlot>(rootPath: string, dir: string, historyFolders: string[], tasks: T[]) {
  const [loadedFolder, setLoadedFolder] = useState(dir);
  const { urlOf, resetUrls } = useSlotDisplayUrls(tasks, rootPath, loadedFolder);
  const history = useSetHistory(rootPath, historyFolders);
  const [preview, setPreview] = useState<T | null>(null);
  const [editing, setEditing] = useState<T | null>(null);
  const [metaSlot, setMetaSlot] = useState<T | null>(null);
  const [inpaintSlot, setInpaintSlot] = useState<T | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [pointsDialog, setPointsDialog] = useState(false);
  /** Counts the runs: a result of an older run no longer takes over the screen. */
  const run = useRef(0);
  const viewOnly = loadedFolder !== dir;

  /** Starts a run on the page's own folder; answers whether the run is still the newest. */
  const startRun = () => {
    const mine = ++run.current;
    setLoadedFolder(dir);
    resetUrls();
    return () => mine === run.current;
  };

  const onMenu = (h: SlotMenuHandlers<T>) => (slot: T, key: string) => {
    if (key === 'full') {
      const url = urlOf(slot, slot.currentVersion);
      if (url) window.open(url, '_blank', 'noopener');
    } else if (key === 'inpaint') {
      if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
      const refusal = h.inpaintRefusal(slot);
      if (refusal) return toast('error', refusal);
      setInpaintSlot(slot);
    } else if (key === 'edit') setEditing(slot);
    else if (key === 'meta') setMetaSlot(slot);
    else if (key === 'regen') h.regenerate(slot);
    else if (key === 'delete') h.remove(slot);
  };

  return {
    dir,
    loadedFolder,
    setLoadedFolder,
    viewOnly,
    fileCtx: { root: rootPath, folder: loadedFolder },
    urlOf,
    resetUrls,
    history,
    preview,
    setPreview,
    editing,
    setEditing,
    metaSlot,
    setMetaSlot,
    inpaintSlot,
    setInpaintSlot,
    helpOpen,
    setHelpOpen,
    pointsDialog,
    setPointsDialog,
    run,
    startRun,
    onMenu,
  };
}

export type SetView<T extends ResultSlot> = ReturnType<typeof useSetView<T>>;
