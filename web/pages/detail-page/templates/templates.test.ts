import { beforeEach, describe, expect, it } from 'vitest';
import type { FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import {
  COLOR_FALLBACK_PROMPTS,
  buildCompositePrompt,
  createUserTemplate,
  drawerList,
  editedPrompt,
  fromServer,
  initialTemplateChoice,
  readUserTemplates,
  templateInUse,
  templateToEdit,
  withComposite,
  writeFunctionChoice,
  type DrawerTemplate,
} from '.';

const server = (over: Partial<DrawerTemplate>): DrawerTemplate => fromServer({ id: 1, templateKey: 'k', templateName: '我的通用', prompt: 'p', isSystem: true, ...over });

describe('template drawer lists', () => {
  beforeEach(() => localStorage.clear());

  it('offers one default system template with the colour fallback when an option has none', () => {
    const list = drawerList([], [], '温暖暖色');
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ id: 0, templateKey: 'fallback_温暖暖色', templateName: '默认温暖暖色', isDefault: true, isSystem: true, version: 1 });
    expect(list[0].prompt.startsWith('分析图片的温暖暖色特征：')).toBe(true);
    expect(templateToEdit(list, templateInUse(list, null, null))).toBe(list[0]);
    expect(COLOR_FALLBACK_PROMPTS['通用'].split('\n')).toHaveLength(8);
    expect(Object.keys(COLOR_FALLBACK_PROMPTS)).toHaveLength(10);
    expect(editedPrompt(server({ prompt: '' }), '冷静冷色')).toBe(COLOR_FALLBACK_PROMPTS['冷静冷色']);
  });

  it('refuses a user name used by another user template of the pair, not one of a server template', () => {
    createUserTemplate('detail_color', '通用', '我的通用', 'a', '', 1000);
    expect(() => createUserTemplate('detail_color', '通用', '我的通用', 'b', '', 2000)).toThrow('模板名称「我的通用」已存在');
    createUserTemplate('detail_color', '冷静冷色', '我的通用', 'c', '', 3000);
    const list = drawerList([server({})], readUserTemplates('detail_color', '通用'), '通用');
    expect(list.map((t) => [t.id, t.templateName, t.isSystem, t.description])).toEqual([
      [1, '我的通用', true, ''],
      [1000, '我的通用', false, '自定义 - 通用'],
    ]);
    localStorage.setItem('qz_detail_custom_tpl_detail_color_通用', '{broken');
    expect(readUserTemplates('detail_color', '通用')).toEqual([]);
  });

  it('finds the template in use by the stored choice, else by the service, else edits the default', () => {
    const list = [server({ id: 3, isDefault: false }), server({ id: 4, isDefault: true }), server({ id: 5 })];
    expect(templateInUse(list, '5', 3)?.id).toBe(5);
    expect(templateInUse(list, '99', 3)?.id).toBe(3);
    expect(templateToEdit(list, templateInUse(list, null, undefined))?.id).toBe(4);
  });

  it('composes the five function choices in order with separators, skipping empty ones', () => {
    writeFunctionChoice('detail_color', { prompt: '只要配色', negativePrompt: '' });
    expect(buildCompositePrompt()).toBe('只要配色');
    writeFunctionChoice('detail_product', { prompt: '商品', negativePrompt: '' });
    writeFunctionChoice('detail_lighting', { prompt: '  ', negativePrompt: '' });
    localStorage.setItem('detail_page_tpl_detail_brand', 'not json');
    expect(buildCompositePrompt()).toBe('商品\n\n---\n\n只要配色');
  });
});

describe('analysis templates at mount', () => {
  const t = (id: string, isDefault = false): FeatureTemplate => ({ id, featureKey: 'detail-page', name: id, content: id, source: 'system', isDefault, createdAt: '', updatedAt: '' });

  it('selects a stored id, the drawer composite, or the service default to be stored', () => {
    const list = [t('a'), t('b', true)];
    expect(initialTemplateChoice(list, 'a', 'a', '')).toMatchObject({ selectedId: 'a', store: false });
    expect(initialTemplateChoice(list, 'zz', null, '')).toMatchObject({ selectedId: 'b', store: true });
    const drawer = initialTemplateChoice(list, 'drawer_active', 'drawer_active', 'X');
    expect(drawer.selectedId).toBe('drawer_active');
    expect(drawer.list.at(-1)).toMatchObject({ id: 'drawer_active', name: '模板管理（多维度）', content: 'X', isDefault: false });
    const empty = initialTemplateChoice([], 'sys_dna', null, '');
    expect(empty.list.map((x) => x.name)).toEqual(['标准商品分析', '品牌视觉DNA']);
    expect(empty.selectedId).toBe('sys_dna');
    expect(withComposite(drawer.list, 'Y').filter((x) => x.id === 'drawer_active')).toEqual([expect.objectContaining({ content: 'Y', isDefault: true })]);
  });
});
