import { describe, expect, it } from 'vitest';
import { isExcludedSetDrawingModel } from './pageModels';

describe('set drawing-model filter', () => {
  it.each([
    [{ value: '12', _modelName: 'Doubao-Seedream-4.0', label: 'x' }, true],
    [{ value: 'SEEDREAM-3', label: 'x' }, true],
    [{ value: '7', _modelName: 'doubao-pro', label: 'x' }, true],
    [{ value: '8', _modelName: 'gpt-image-1', label: 'Seedream 风格' }, false],
    [{ value: '9', _modelName: 'nano-banana', label: 'x' }, false],
  ])('%j excluded: %s', (option, excluded) => {
    expect(isExcludedSetDrawingModel(option)).toBe(excluded);
  });
});
