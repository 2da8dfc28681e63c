// The analysis template select of the page: the service's list with the drawer's composite, the
// stored choice, and the drawer making its composite the chosen template.
import { useCallback, useEffect, useState } from 'react';
import { listFeatureTemplates, type FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import type { DetailPort } from '../state';
import { DETAIL_ANALYSIS_FUNCTION, DETAIL_FEATURE_KEY, SESSION_TEMPLATE_ID_KEY, initialTemplateChoice, withComposite } from './analysisTemplates';
import { DRAWER_PROMPT_KEY, DRAWER_TEMPLATE_ID, TEMPLATE_ID_KEY, buildCompositePrompt, writeFunctionChoice } from './userTemplates';

function storeChoice(id: string): void {
  localStorage.setItem(TEMPLATE_ID_KEY, id);
  sessionStorage.setItem(SESSION_TEMPLATE_ID_KEY, id);
}

export function useAnalysisTemplates(port: DetailPort) {
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  useEffect(() => {
    let alive = true;
    void listFeatureTemplates(DETAIL_FEATURE_KEY, DETAIL_ANALYSIS_FUNCTION).then((list) => {
      if (!alive) return;
      const startId = sessionStorage.getItem(SESSION_TEMPLATE_ID_KEY) ?? localStorage.getItem(TEMPLATE_ID_KEY);
      const choice = initialTemplateChoice(list, startId, localStorage.getItem(TEMPLATE_ID_KEY), buildCompositePrompt());
      setTemplates(choice.list);
      port.set({ selectedTemplateId: choice.selectedId });
      if (choice.store && choice.selectedId) storeChoice(choice.selectedId);
    });
    return () => {
      alive = false;
    };
  }, [port]);

  const choose = (id: string | null) => {
    port.set({ selectedTemplateId: id });
    if (id) storeChoice(id);
  };

  const onDrawerChange = useCallback(
    (f: string, _o: string, prompt: string, negativePrompt: string) => {
      writeFunctionChoice(f, { prompt, negativePrompt });
      const composite = buildCompositePrompt();
      setTemplates((list) => withComposite(list, composite));
      port.set({ selectedTemplateId: DRAWER_TEMPLATE_ID });
      localStorage.setItem(TEMPLATE_ID_KEY, DRAWER_TEMPLATE_ID);
      localStorage.setItem(DRAWER_PROMPT_KEY, composite);
    },
    [port],
  );

  return { templates, choose, onDrawerChange };
}
