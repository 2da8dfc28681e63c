// The prompt box: before an analysis it edits the prompt text; after one it shows the chosen
// page's drawing text, and an edit is stored as that page's own text 500 ms after typing stops
// or when the box is left.
import { useCallback, useEffect, useState } from 'react';
import { transformPageTitle } from '../analysis/pageTitle';
import { buildPageDrawingText } from '../prompts/pageDrawingText';
import { storePageEdit } from '../prompts/pageEdit';
import { pageKey, pageNumberOf } from './slots';
import type { WorkbenchState } from './workbenchState';

export interface PageOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export function usePagePrompt(s: WorkbenchState) {
  const { config, analysisJson, setAnalysisJson, referenceImages, productImages, activeKey, setActiveKey, prompt, setPrompt } = s;
  const [draft, setDraft] = useState<string | null>(null);
  const pageCount = Math.max(referenceImages.length, analysisJson && Array.isArray(analysisJson.pages) ? analysisJson.pages.length : 0);
  const hasPages = !!analysisJson && Array.isArray(analysisJson.pages);
  const activeNumber = pageNumberOf(activeKey);
  const pageText = hasPages ? buildPageDrawingText(analysisJson, activeNumber, pageCount, productImages.length, config.mode) : '';
  const shownText = hasPages ? (draft ?? pageText) : prompt;
  const commitDraft = useCallback(() => {
    if (draft === null || !analysisJson) return;
    setAnalysisJson(storePageEdit(analysisJson, activeNumber, pageCount, draft));
    setDraft(null);
  }, [draft, analysisJson, activeNumber, pageCount, setAnalysisJson]);
  useEffect(() => {
    if (draft === null) return;
    const t = setTimeout(commitDraft, 500);
    return () => clearTimeout(t);
  }, [draft, commitDraft]);
  const pageOptions: PageOption[] = hasPages
    ? Array.from({ length: pageCount }, (_, i) => ({ value: pageKey(i + 1), label: transformPageTitle(analysisJson, i) }))
    : [{ value: 'none', label: `请先点击${config.analysisButtonText}`, disabled: true }];
  return {
    hasPages,
    pageOptions,
    shownText,
    commitDraft,
    /** Drops an edit not stored yet, e.g. when the analysis it was made on is replaced. */
    dropDraft: () => setDraft(null),
    edit: (text: string) => (hasPages ? setDraft(text) : setPrompt(text)),
    choosePage: (key: string) => {
      commitDraft();
      setActiveKey(key);
    },
  };
}

export type PagePrompt = ReturnType<typeof usePagePrompt>;
