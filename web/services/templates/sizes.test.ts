import { beforeEach, describe, expect, it } from 'vitest';
import { resolveSelectorSize } from './sizes';

function storeModels() {
  const models = [
    { id: 1, model_name: 'ratio-model', model_type: 'drawing', param_definitions: [{ name: 'ratio', options: ['1:1', '3:4'] }, { name: 'resolution', options: ['1K', '2K', '4K'] }] },
    { id: 2, model_name: 'fixed-model', model_type: 'drawing', param_definitions: [{ name: 'size', options: [{ label: '方图', value: '方图|1536x1536' }, { value: '800x600' }] }] },
  ];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
}

beforeEach(() => {
  localStorage.clear();
  storeModels();
});

describe('resolveSelectorSize', () => {
  it.each([
    ['unknown model', 'nope', { ratio: '1:1', resolution: '4k' }, undefined, [1024, 1024]],
    ['custom size wins', 'ratio-model', { ratio: '1:1', resolution: '4k', customWidth: 640, customHeight: 480 }, undefined, [640, 480]],
    ['1:3 at 4k is capped at the row', 'ratio-model', { ratio: '1:3', resolution: '4k' }, undefined, [1280, 3840]],
    ['table at small', 'ratio-model', { ratio: '16:9', resolution: 'small' }, undefined, [1280, 720]],
    ['unknown resolution word takes the middle tier', 'ratio-model', { ratio: '3:4', resolution: 'x' }, undefined, [1728, 2304]],
    ['auto takes the measured size', 'ratio-model', { ratio: 'auto', resolution: '2K' }, { width: 900, height: 1200 }, [900, 1200]],
    ['auto without a measure is 1024 times the factor', 'ratio-model', { ratio: 'auto', resolution: '2k' }, undefined, [2048, 2048]],
    ['a ratio outside both tables', 'ratio-model', { ratio: '7:5', resolution: '2K' }, undefined, [2048, 2048]],
    ['fixed option after "|"', 'fixed-model', { sizeOption: '方图|1536x1536', ratio: '1:1', resolution: '1k' }, undefined, [1536, 1536]],
    ['fixed option without "|"', 'fixed-model', { sizeOption: '800x600' }, undefined, [800, 600]],
    ['fixed option that is not a size', 'fixed-model', { sizeOption: 'big' }, undefined, [1024, 1024]],
    ['a size option ignored for a ratio model', 'ratio-model', { sizeOption: '800x600', ratio: '1:1', resolution: '1k' }, undefined, [1024, 1024]],
    ['nothing chosen', 'ratio-model', {}, undefined, [1024, 1024]],
  ])('%s', (_name, model, value, measured, [width, height]) => {
    expect(resolveSelectorSize(model, value, measured)).toEqual({ width, height });
  });
});
