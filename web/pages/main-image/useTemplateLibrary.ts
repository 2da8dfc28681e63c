// The template library as the page reads it: the strategy fragments (re-read after the manager
// changes them), the seller's benefit mappings, and whether the manager is open.

import { useMemo, useState } from 'react';
import type { BenefitMapping } from './prompts/vocabulary';
import { readStrategyTemplates, readUserMappings, writeUserMappings } from './templateStore';

export function useTemplateLibrary() {
  const [userMappings, setUserMappingsState] = useState<BenefitMapping[]>(readUserMappings);
  const [version, setVersion] = useState(0);
  const [managerOpen, setManagerOpen] = useState(false);
  const strategyTemplates = useMemo(() => readStrategyTemplates(), [version]); // eslint-disable-line react-hooks/exhaustive-deps

  const changed = () => setVersion((v) => v + 1);
  return {
    userMappings,
    setUserMappings: (list: BenefitMapping[]) => {
      writeUserMappings(list);
      setUserMappingsState(list);
    },
    strategyTemplates,
    managerOpen,
    openManager: () => setManagerOpen(true),
    closeManager: () => setManagerOpen(false),
    changed,
    /** After the page's storage is cleared: everything read again, the manager closed. */
    reread: () => {
      setUserMappingsState(readUserMappings());
      changed();
      setManagerOpen(false);
    },
  };
}
