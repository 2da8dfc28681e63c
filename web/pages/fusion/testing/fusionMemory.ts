// The fusion page's memory for tests of its hooks: one product, two backgrounds, the analysis
// done, and setters that keep nothing (the hooks under test read it, never write it back).
import { DEFAULT_PARAMS, defaultWork, type FusionParams } from '../state';
import type { FusionMemory } from '../memory';

export const fusionMemory = (params: Partial<FusionParams> = {}): FusionMemory => ({
  products: ['https://media.example/p.png'],
  backgrounds: ['https://media.example/b1.png', 'https://media.example/b2.png'],
  params: { ...DEFAULT_PARAMS, ...params },
  work: { ...defaultWork('reuse'), analysisResult: '北欧实木摇椅' },
  setProducts: () => {},
  setBackgrounds: () => {},
  setParams: () => {},
  setWork: () => {},
  clear: () => {},
});
