import { beforeEach, describe, expect, it, vi } from 'vitest';

const get = vi.fn();
const post = vi.fn();
vi.mock('../../shell/apiClient', () => ({ apiClient: { get: (...a: unknown[]) => get(...a), post: (...a: unknown[]) => post(...a) } }));

import { AD_LAW_BANNED_WORDS, checkForbiddenWords, validatePlatformRules } from './prompts';
import {
  addCustomTemplate,
  deleteCustomTemplate,
  getDefaultTemplateContent,
  listCustomTemplates,
  listFeatureTemplates,
  setDefaultFeatureTemplate,
  updateCustomTemplate,
} from './featureTemplateStore';
import { promptTemplateApi } from './promptTemplates';

beforeEach(() => {
  localStorage.clear();
  get.mockReset();
  post.mockReset();
});

describe('forbidden words', () => {
  it('reports every overlapping table word once, in table order', () => {
    expect(checkForbiddenWords('本店销量第一，全网最低价，销量第一')).toEqual({
      hasViolations: true,
      violations: ['第一', '全网', '销量第一', '全网最低价'],
      checkedWords: 50,
    });
  });

  it.each([
    ['100%正品 保证', ['100%正品']],
    ['普通的保温杯', []],
  ])('%s', (text, words) => {
    const result = checkForbiddenWords(text);
    expect(result.violations).toEqual(words);
    expect(result.hasViolations).toBe(words.length > 0);
  });

  it('an empty text checks nothing', () => {
    expect(checkForbiddenWords('')).toEqual({ hasViolations: false, violations: [], checkedWords: 0 });
    expect(AD_LAW_BANNED_WORDS).toHaveLength(50);
  });

  it('asks the service for platform rules with query parameters', async () => {
    get.mockResolvedValue({ reasons: ['尺寸过小'] });
    expect(await validatePlatformRules({ width: 100, height: 100, rule_type: 'main_image' })).toEqual({ reasons: ['尺寸过小'] });
    expect(get).toHaveBeenCalledWith('/platform-rules/validate', { params: { width: 100, height: 100, rule_type: 'main_image' } });
  });

  it('encodes keys in template paths', async () => {
    get.mockResolvedValue({});
    await promptTemplateApi.getFunctionByKey('a/b');
    expect(get).toHaveBeenCalledWith('/prompt-templates/functions/a%2Fb');
  });
});

describe('feature template store', () => {
  it('adds, updates, defaults and deletes custom templates', () => {
    const a = addCustomTemplate('white_bg', '标准', '白底 {x}', 'sys');
    const b = addCustomTemplate('white_bg', '第二', '内容2');
    expect(a.id).toMatch(/^white_bg_\d+_[0-9a-z]{4}$/);
    expect(listCustomTemplates('white_bg').map((t) => t.name)).toEqual(['标准', '第二']);
    expect(updateCustomTemplate('white_bg', b.id, { content: '新内容' })).toBe(true);
    expect(updateCustomTemplate('white_bg', 'nope', { content: 'x' })).toBe(false);
    setDefaultFeatureTemplate('white_bg', b.id);
    expect(listCustomTemplates('white_bg').map((t) => t.isDefault)).toEqual([false, true]);
    expect(getDefaultTemplateContent('white_bg')).toBe('新内容');
    expect(deleteCustomTemplate('white_bg', b.id)).toBe(true);
    expect(deleteCustomTemplate('white_bg', b.id)).toBe(false);
    expect(getDefaultTemplateContent('white_bg')).toBeUndefined();
    expect(JSON.parse(localStorage.getItem('qz_feature_defaults')!)).toEqual({});
  });

  it('reads unreadable storage as empty', () => {
    localStorage.setItem('qz_feature_templates', '{oops');
    localStorage.setItem('qz_feature_defaults', '[1]');
    expect(listCustomTemplates('x')).toEqual([]);
    expect(getDefaultTemplateContent('x')).toBeUndefined();
  });

  it('merges custom templates with the function’s system templates, and a system default', async () => {
    addCustomTemplate('analysis', '我的', '我的内容');
    get.mockResolvedValue({
      success: true,
      data: {
        templates: [
          { id: 7, templateName: '系统A', userPromptTemplate: 'A', systemPrompt: 'S', isDefault: true, createdAt: 'c' },
          { id: 8, templateKey: 'k8', prompt: 'B' },
          { id: 9, systemPrompt: 'only system' },
        ],
      },
    });
    const list = await listFeatureTemplates('analysis', 'image_analysis');
    expect(get).toHaveBeenCalledWith('/prompt-templates/functions/image_analysis');
    expect(list.map((t) => [t.id.replace(/_\d+_\w+$/, ''), t.name, t.content, t.source])).toEqual([
      ['analysis', '我的', '我的内容', 'custom'],
      ['sys_7', '系统A', 'A', 'system'],
      ['sys_8', 'k8', 'B', 'system'],
      ['sys_9', 'image_analysis', 'only system', 'system'],
    ]);
    expect(list[2].updatedAt).toBe('');
    setDefaultFeatureTemplate('analysis', 'sys_8');
    expect(getDefaultTemplateContent('analysis', list)).toBe('B');
  });

  it('logs and lists only custom templates when the service fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    get.mockRejectedValue(new Error('down'));
    expect(await listFeatureTemplates('f', 'generate_white_bg')).toEqual([]);
    expect(warn.mock.calls[0][0]).toBe('[templateStore] 获取系统模板失败 (generate_white_bg):');
    warn.mockRestore();
  });
});
