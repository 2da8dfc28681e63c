// The template library of the main-image page (analysis prompts and strategy fragments) and
// the user's own benefit mappings, all in local storage.

import { MAIN_IMAGE_ANALYSIS_TEMPLATES } from '../../services/analysis/analysisPrompts';
import { AB_STRATEGIES, type BenefitMapping } from './prompts/vocabulary';

export const USER_MAPPINGS_KEY = 'qz_user_selling_points';
export const ACTIVE_ANALYSIS_KEY = 'main_image_active_analysis_key';
export const tplKey = (key: string) => 'main_image_tpl_' + key;
export const activeKey = (key: string) => 'main_image_active_' + key;
export const customKey = (key: string) => 'main_image_custom_' + key;

export interface TemplateFunction {
  key: string;
  name: string;
  group: 'analysis' | 'strategy';
  defaultPrompt: string;
}

export interface StoredTemplate {
  id: string;
  name: string;
  prompt: string;
}

export const TEMPLATE_FUNCTIONS: TemplateFunction[] = [
  ...MAIN_IMAGE_ANALYSIS_TEMPLATES.map((t) => ({ key: t.key, name: t.name, group: 'analysis' as const, defaultPrompt: t.prompt })),
  ...AB_STRATEGIES.map((s) => ({ key: 'ab_' + s.key, name: s.label, group: 'strategy' as const, defaultPrompt: s.description })),
];

export const findTemplateFunction = (key: string) => TEMPLATE_FUNCTIONS.find((f) => f.key === key);

function get(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function set(key: string, value: string) {
  try {
    localStorage.setItem(key, value);
  } catch {
    /* ignored */
  }
}
function remove(key: string) {
  try {
    localStorage.removeItem(key);
  } catch {
    /* ignored */
  }
}

export function systemTemplate(fn: TemplateFunction): StoredTemplate {
  return { id: 'sys_' + fn.key, name: fn.name, prompt: fn.defaultPrompt };
}

export function readCustomTemplates(key: string): StoredTemplate[] {
  try {
    const list = JSON.parse(get(customKey(key)) ?? '[]');
    return Array.isArray(list)
      ? list.filter((t) => t && typeof t.id === 'string' && typeof t.name === 'string' && typeof t.prompt === 'string')
      : [];
  } catch {
    return [];
  }
}

function writeCustomTemplates(key: string, list: StoredTemplate[]) {
  set(customKey(key), JSON.stringify(list));
}

export function listTemplates(fn: TemplateFunction): StoredTemplate[] {
  return [systemTemplate(fn), ...readCustomTemplates(fn.key)];
}

export function activeTemplateId(fn: TemplateFunction): string {
  return get(activeKey(fn.key)) ?? 'sys_' + fn.key;
}

export function activeTemplate(fn: TemplateFunction): StoredTemplate {
  const id = activeTemplateId(fn);
  return listTemplates(fn).find((t) => t.id === id) ?? systemTemplate(fn);
}

/** Creates a custom template; refuses a name already used for this function. */
export function createCustomTemplate(fn: TemplateFunction, name: string, prompt: string): StoredTemplate {
  const trimmed = name.trim();
  if (listTemplates(fn).some((t) => t.name === trimmed)) throw new Error('模板「' + trimmed + '」已存在');
  const template = { id: 'custom_' + Date.now(), name: trimmed, prompt };
  writeCustomTemplates(fn.key, [...readCustomTemplates(fn.key), template]);
  return template;
}

export function updateCustomTemplate(fn: TemplateFunction, id: string, prompt: string): void {
  writeCustomTemplates(
    fn.key,
    readCustomTemplates(fn.key).map((t) => (t.id === id ? { ...t, prompt } : t)),
  );
}

/**
 * Makes a template the one in use with the given text. A strategy's system template in its
 * original wording means "no override": the generated English direction is used.
 */
export function applyTemplate(fn: TemplateFunction, id: string, text: string): void {
  set(activeKey(fn.key), id);
  if (fn.group === 'strategy' && id === 'sys_' + fn.key && text === fn.defaultPrompt) remove(tplKey(fn.key));
  else set(tplKey(fn.key), text);
  if (fn.group === 'analysis') set(ACTIVE_ANALYSIS_KEY, fn.key);
}

/** Deleting the template in use returns to the system template. */
export function deleteCustomTemplate(fn: TemplateFunction, id: string): void {
  const wasActive = activeTemplateId(fn) === id;
  writeCustomTemplates(
    fn.key,
    readCustomTemplates(fn.key).filter((t) => t.id !== id),
  );
  if (!wasActive) return;
  set(activeKey(fn.key), 'sys_' + fn.key);
  if (fn.group === 'strategy') remove(tplKey(fn.key));
  else set(tplKey(fn.key), fn.defaultPrompt);
}

/** Opening an analysis function writes its active text, so the next analysis uses it. */
export function storeActiveAnalysisText(fn: TemplateFunction): void {
  if (fn.group !== 'analysis') return;
  set(tplKey(fn.key), activeTemplate(fn).prompt);
}

export function activeAnalysisKey(): string {
  return get(ACTIVE_ANALYSIS_KEY) || 'product_standard';
}

export function storedAnalysisTemplate(): string | null {
  return get(tplKey(activeAnalysisKey()));
}

/** strategy key -> the English direction the user applied */
export function readStrategyTemplates(): Record<string, string> {
  const out: Record<string, string> = {};
  for (const s of AB_STRATEGIES) {
    const v = get(tplKey('ab_' + s.key));
    if (v !== null && v.trim() !== '') out[s.key] = v;
  }
  return out;
}

// --- user benefit mappings -----------------------------------------------------------------

export function readUserMappings(): BenefitMapping[] {
  try {
    const list = JSON.parse(get(USER_MAPPINGS_KEY) ?? '[]');
    if (!Array.isArray(list)) return [];
    return list
      .filter((m) => m && typeof m.label === 'string' && typeof m.visual === 'string')
      .map((m) => ({ label: m.label, visual: m.visual, keywords: Array.isArray(m.keywords) ? m.keywords.map(String) : [] }));
  } catch {
    return [];
  }
}

export function writeUserMappings(list: BenefitMapping[]): void {
  set(USER_MAPPINGS_KEY, JSON.stringify(list));
}

export function splitTriggerWords(text: string): string[] {
  return text
    .split(/[,，、]/)
    .map((w) => w.trim())
    .filter((w) => w !== '');
}

/** Adds or replaces (by label) a user mapping; all three fields are required. */
export function upsertUserMapping(list: BenefitMapping[], mapping: BenefitMapping, replacing?: string): BenefitMapping[] {
  if (!mapping.label.trim() || mapping.keywords.length === 0 || !mapping.visual.trim()) {
    throw new Error('请完整填写 标签名、触发词、视觉描述');
  }
  const label = mapping.label.trim();
  const clean = { label, keywords: mapping.keywords, visual: mapping.visual.trim() };
  const others = list.filter((m) => m.label !== label && m.label !== replacing);
  const at = list.findIndex((m) => m.label === (replacing ?? label));
  if (at < 0) return [...others, clean];
  const next = [...others];
  next.splice(Math.min(at, next.length), 0, clean);
  return next;
}
