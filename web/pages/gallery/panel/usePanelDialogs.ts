// The panel's dialogs, each open on its entry (or list of entries) or closed.
import { useEffect, useState } from 'react';
import type { GalleryEntry } from '../../../services/gallery/listImages';

export function usePanelDialogs(entries: GalleryEntry[]) {
  const [preview, setPreview] = useState<GalleryEntry | null>(null);
  const [setPreviewEntry, setSetPreviewEntry] = useState<GalleryEntry | null>(null);
  const [metadataEntry, setMetadataEntry] = useState<GalleryEntry | null>(null);
  const [editPromptEntry, setEditPromptEntry] = useState<GalleryEntry | null>(null);
  const [customConvert, setCustomConvert] = useState<GalleryEntry | null>(null);
  const [whiteBgEntries, setWhiteBgEntries] = useState<GalleryEntry[] | null>(null);
  const [inpaint, setInpaint] = useState<{ url: string; path: string } | null>(null);
  const [pathsOpen, setPathsOpen] = useState(false);
  const [urlImport, setUrlImport] = useState<{ value: string } | null>(null);

  // The open set preview follows the reloaded listing (a member taken out disappears).
  useEffect(() => {
    setSetPreviewEntry((open) => (open ? entries.find((e) => e.id === open.id) ?? null : open));
  }, [entries]);

  /** A set opens its own preview, anything else the media preview. */
  const view = (e: GalleryEntry) => (e.setKind ? setSetPreviewEntry(e) : setPreview(e));

  return {
    preview,
    setPreview,
    setPreviewEntry,
    setSetPreviewEntry,
    view,
    metadataEntry,
    setMetadataEntry,
    editPromptEntry,
    setEditPromptEntry,
    customConvert,
    setCustomConvert,
    whiteBgEntries,
    setWhiteBgEntries,
    inpaint,
    setInpaint,
    pathsOpen,
    setPathsOpen,
    urlImport,
    setUrlImport,
  };
}

export type PanelDialogState = ReturnType<typeof usePanelDialogs>;
