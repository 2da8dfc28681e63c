// What the try-on page's runs read from the page: its state, its photos, the scene count and the
// check that holds a run back, and the chosen models.
import type { TryonState } from '../../shell/store';
import type { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import type { DrawingChoice } from './generation';
import type { FolderImage } from './folderScan';
import type { TryonImage } from './state';

export interface TryonPageContext {
  s: TryonState;
  patch: (p: Partial<TryonState>) => void;
  products: TryonImage[];
  models: TryonImage[];
  /** Scenes per unit as the run makes them. */
  M: number;
  validation: string;
  batchMode: boolean;
  batchImages: FolderImage[];
  drawing: DrawingChoice;
  languageModel: string;
  bind: ReturnType<typeof useGlobalTaskSync>['bind'];
}

