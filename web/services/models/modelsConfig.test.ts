import { beforeEach, describe, expect, it } from 'vitest';
import {
  buildSizeConfig,
  findModelConfig,
  getModelOptionsByCapability,
  getModelOptionsByType,
  getResolutionOptions,
  isKnownCapability,
  isOneKOnlyModel,
  SIZE_MODES,
} from './modelsConfig';
import type { ModelConfig } from '../cloud/taskTypes';

const store = (list: Partial<ModelConfig>[]) => localStorage.setItem('modelConfigs', JSON.stringify(list));

beforeEach(() => localStorage.clear());

describe('model options', () => {
  it('knows capabilities through aliases', () => {
    expect(isKnownCapability('Text2Image')).toBe(true);
    expect(isKnownCapability('upscale')).toBe(false);
  });

  it.each([
    ['ratio list drops sizes and gains auto', [{ name: 'ratio', options: ['1:1', '16:9', '1024x1024'] }], {}, SIZE_MODES.RATIO_RESOLUTION, ['1:1', '16:9', 'auto']],
    ['only a resolution gives the single ratio auto', [{ name: 'resolution', options: ['1K', '2K'] }], {}, SIZE_MODES.RATIO_RESOLUTION, ['auto']],
    ['3:4 second, auto last', [{ name: 'aspectRatio', options: ['auto', '16:9', { value: '3:4' }, '1:1'] }], {}, SIZE_MODES.RATIO_RESOLUTION, ['1:1', '3:4', '16:9', 'auto']],
    ['size options are fixed', [{ name: 'size', options: [{ label: '方图', value: '1024x1024' }] }], {}, SIZE_MODES.FIXED_OPTIONS, []],
    ['nothing gives free input', [], {}, SIZE_MODES.FREE_INPUT, []],
  ])('%s', (_n, defs, mapping, mode, ratios) => {
    const cfg = buildSizeConfig({ id: 1, model_name: 'm', param_definitions: defs, request_mapping: mapping } as ModelConfig);
    expect(cfg.mode).toBe(mode);
    expect(cfg.ratios).toEqual(ratios);
  });

  it('counts width as supported only when the request mapping has it', () => {
    const defs = [{ name: 'ratio', options: ['1:1'] }, { name: 'width' }, { name: 'height' }];
    expect(buildSizeConfig({ id: 1, model_name: 'm', param_definitions: defs } as ModelConfig).freeInput).toBe(false);
    expect(buildSizeConfig({ id: 1, model_name: 'm', param_definitions: defs, request_mapping: { output_width: 'x' } } as ModelConfig).freeInput).toBe(true);
  });

  it('applies the 1K-only rule', () => {
    store([
      { id: 1, model_name: 'gpt-image-2-vip', provider: 'MEMEFAST' },
      { id: 2, model_name: 'gpt-image-1', provider: 'MEMEFAST' },
      { id: 3, model_name: 'gpt-image-1', provider: 'openai', base_url: 'https://api.apinebula.example' },
    ]);
    expect(isOneKOnlyModel(1)).toBe(false);
    expect(isOneKOnlyModel(2)).toBe(true);
    expect(isOneKOnlyModel(3)).toBe(true);
    expect(isOneKOnlyModel('GRSAI/gpt-image-1')).toBe(true);
    expect(isOneKOnlyModel('gpt-image-1')).toBe(true); // found as model 2
    expect(isOneKOnlyModel('other/gpt-image-1')).toBe(false);
    expect(getResolutionOptions(2).forcedResolution).toBe('1K');
    expect(getResolutionOptions(1).resolutionOptions.filter((o) => o.disabled)).toHaveLength(0);
  });

  it('lists by type and capability, hiding private models from users', () => {
    store([
      { id: 5, model_name: 'b', alias: 'B', model_type: 'image', sort_order: 2, capabilities: ['text2img'] },
      { id: 4, model_name: 'a', model_type: 'drawing', sort_order: 2, capabilities: [{ capability: 'text2img' }] },
      { id: 6, model_name: 'p', model_type: 'drawing', visibility_mode: 'private', capabilities: ['text2img'] },
    ]);
    expect(getModelOptionsByType('image').map((o) => [o.value, o.label])).toEqual([['4', '未命名'], ['5', 'B']]);
    expect(getModelOptionsByCapability('text2img').map((o) => o.label)).toEqual(['a', 'B']);
    expect(findModelConfig('p')?.id).toBe(6);
  });

  describe('a model looked up by a remembered name', () => {
    beforeEach(() =>
      store([
        { id: 2001, model_name: 'runninghub-sora2-image-to-video', alias: 'Sora2 图生视频', model_type: 'video' },
        { id: 2002, model_name: 'Grok-Video-1.5', model_type: 'video' },
        { id: 2003, model_name: 'grok-video-1.5-lite', model_type: 'video', visibility_mode: 'private' },
        { id: 2004, model_name: 'Mixed', model_type: 'video' },
        { id: 2005, model_name: 'mixed', model_type: 'video' },
      ]),
    );

    it.each([
      ['as listed', 'runninghub-sora2-image-to-video', 2001],
      ['in capitals', 'RUNNINGHUB-SORA2-IMAGE-TO-VIDEO', 2001],
      ['in lower case, listed with capitals', 'grok-video-1.5', 2002],
      ['with blanks around it', '  Runninghub-Sora2-Image-To-Video ', 2001],
      ['by its alias in another case', 'sora2 图生视频', 2001],
      ['a private model in another case', 'GROK-VIDEO-1.5-LITE', 2003],
      ['an exact spelling before another case', 'mixed', 2005],
      ['an exact spelling before another case, the other way', 'Mixed', 2004],
    ])('%s', (_, name, id) => {
      expect(findModelConfig(name)?.id).toBe(id);
    });

    it('finds nothing for a name no model has in any case', () => {
      expect(findModelConfig('grok-video-2')).toBeUndefined();
    });
  });
});
