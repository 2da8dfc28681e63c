// The prompt box of a set page: it edits the supplement (or the whole analysis), or the brief of
// the structure item chosen above it. Typing saves after a 500 ms pause; leaving the box or
// choosing another item saves at once.
import { useCallback, useRef, useState } from 'react';
import { analysisTextPatch, type ReadAnalysisText } from './analysisText';
import type { SetParams, SetSession } from './setState';

export type BriefEdit<B> = { ok: true; brief: B } | { ok: false; debug: string };

export interface SetPromptBoxRules<B, P extends SetParams> {
  format: (brief: B) => string;
  /** Reads an edited brief, or refuses a careless edit (the reason goes to the debug log). */
  editBrief: (text: string, old: B) => BriefEdit<B>;
  /** What an edited whole analysis reads back as; null when it is no analysis. */
  readAnalysis: (text: string, s: SetSession<B>, p: P) => ReadAnalysisText<B> | null;
  /** Briefs are edited only while an analysis stands. */
  briefsNeedAnalysis?: boolean;
}

export interface PromptBoxState<B, P extends SetParams, S extends SetSession<B>> {
  sessionRef: { current: S };
  paramsRef: { current: P };
  patchSession: (patch: Partial<S>) => void;
  setParams: (patch: Partial<P>) => void;
}

export function useSetPromptBox<B, P extends SetParams, S extends SetSession<B>>(state: PromptBoxState<B, P, S>, rules: SetPromptBoxRules<B, P>) {
  const textOf = (key: string) => {
    const s = state.sessionRef.current;
    return key && s.directionData?.[key] ? rules.format(s.directionData[key]) : s.prompt;
  };
  const [promptText, setPromptText] = useState(() => textOf(state.paramsRef.current.activeStructurePromptKey));
  const textRef = useRef(promptText);
  textRef.current = promptText;
  const timer = useRef<ReturnType<typeof setTimeout>>();

  /** Takes the box's text into the session: into the active brief, else as the supplement or analysis. */
  const commit = (text: string) => {
    const s = state.sessionRef.current;
    const p = state.paramsRef.current;
    const active = p.activeStructurePromptKey;
    if ((s.analysisResult || !rules.briefsNeedAnalysis) && active && s.directionData?.[active]) {
      const edit = rules.editBrief(text, s.directionData[active]);
      if (!edit.ok) return console.debug(edit.debug);
      return state.patchSession({ directionData: { ...s.directionData, [active]: edit.brief } } as Partial<S>);
    }
    state.patchSession(analysisTextPatch(text, s.directionData, rules.readAnalysis(text, s, p)) as Partial<S>);
  };
  const commitRef = useRef(commit);
  commitRef.current = commit;

  /** Drops a save still waiting for the pause. */
  const cancel = useCallback(() => clearTimeout(timer.current), []);
  /** Saves the box now. */
  const flush = () => {
    cancel();
    commitRef.current(textRef.current);
  };
  const onPromptChange = (v: string) => {
    setPromptText(v);
    cancel();
    timer.current = setTimeout(() => commitRef.current(v), 500);
  };
  /** Saves the box, makes `key` the edited item and shows its brief (or the supplement). */
  const onActive = (key: string) => {
    flush();
    state.setParams({ activeStructurePromptKey: key } as Partial<P>);
    setPromptText(textOf(key));
  };
  return { promptText, setPromptText, onPromptChange, onPromptCommit: flush, onActive, cancel, flush };
}

export type SetPromptBox = ReturnType<typeof useSetPromptBox>;
