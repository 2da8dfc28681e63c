// Prompt templates per feature: the user's own in local storage, merged with the service's
// system templates of the matching function.
import { promptTemplateApi } from './promptTemplates';

export interface FeatureTemplate {
  id: string;
  featureKey: string;
  name: string;
  content: string;
  systemPrompt?: string;
  source: 'custom' | 'system';
  isDefault: boolean;
  createdAt: string;
  updatedAt: string;
}

export const FEATURE_TEMPLATES_KEY = 'qz_feature_templates';
export const FEATURE_DEFAULTS_KEY = 'qz_feature_defaults';

function readObject<T>(key: string): Record<string, T> {
  try {
    const raw = localStorage.getItem(key);
    if (!raw) return {};
    const parsed = JSON.parse(raw);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writeObject(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.warn('[templateStore] 保存失败:', error);
  }
}

function readAll(): Record<string, FeatureTemplate[]> {
  return readObject<FeatureTemplate[]>(FEATURE_TEMPLATES_KEY);
}

function writeList(featureKey: string, list: FeatureTemplate[]): void {
  const all = readAll();
  all[featureKey] = list;
  writeObject(FEATURE_TEMPLATES_KEY, all);
}

export function listCustomTemplates(featureKey: string): FeatureTemplate[] {
  const list = readAll()[featureKey];
  return Array.isArray(list) ? list : [];
}

function random4(): string {
  return Math.random().toString(36).slice(2, 6).padEnd(4, '0');
}

export function addCustomTemplate(featureKey: string, name: string, content: string, systemPrompt?: string): FeatureTemplate {
  const now = new Date().toISOString();
  const template: FeatureTemplate = {
    id: `${featureKey}_${Date.now()}_${random4()}`,
    featureKey,
    name,
    content,
    ...(systemPrompt !== undefined ? { systemPrompt } : {}),
    source: 'custom',
    isDefault: false,
    createdAt: now,
    updatedAt: now,
  };
  writeList(featureKey, [...listCustomTemplates(featureKey), template]);
  return template;
}

export function updateCustomTemplate(
  featureKey: string,
  id: string,
  fields: Partial<Pick<FeatureTemplate, 'name' | 'content' | 'systemPrompt'>>,
): boolean {
  const list = listCustomTemplates(featureKey);
  const index = list.findIndex((t) => t.id === id);
  if (index < 0) return false;
  list[index] = { ...list[index], ...fields, id, source: 'custom', updatedAt: new Date().toISOString() };
  writeList(featureKey, list);
  return true;
}

function getDefaultId(featureKey: string): string | undefined {
  const id = readObject<string>(FEATURE_DEFAULTS_KEY)[featureKey];
  return typeof id === 'string' && id ? id : undefined;
}

export function getDefaultFeatureTemplateId(featureKey: string): string | undefined {
  return getDefaultId(featureKey);
}

export function deleteCustomTemplate(featureKey: string, id: string): boolean {
  const list = listCustomTemplates(featureKey);
  const next = list.filter((t) => t.id !== id);
  if (next.length === list.length) return false;
  writeList(featureKey, next);
  if (getDefaultId(featureKey) === id) {
    const defaults = readObject<string>(FEATURE_DEFAULTS_KEY);
    delete defaults[featureKey];
    writeObject(FEATURE_DEFAULTS_KEY, defaults);
  }
  return true;
}

export function setDefaultFeatureTemplate(featureKey: string, id: string): void {
  const list = listCustomTemplates(featureKey).map((t) => ({ ...t, isDefault: t.id === id }));
  writeList(featureKey, list);
  const defaults = readObject<string>(FEATURE_DEFAULTS_KEY);
  defaults[featureKey] = id;
  writeObject(FEATURE_DEFAULTS_KEY, defaults);
}

export function getDefaultTemplateContent(featureKey: string, systemList: FeatureTemplate[] = []): string | undefined {
  const id = getDefaultId(featureKey);
  if (!id) return undefined;
  const found = listCustomTemplates(featureKey).find((t) => t.id === id) ?? systemList.find((t) => t.id === id);
  return found ? found.content : undefined;
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** The function's templates on the service, as feature templates; [] when the call fails. */
export async function fetchSystemTemplates(functionKey: string, featureKey = functionKey): Promise<FeatureTemplate[]> {
  try {
    const answer = (await promptTemplateApi.getFunctionByKey(functionKey)) as { data?: { templates?: unknown } } | undefined;
    const list = answer?.data?.templates;
    if (!Array.isArray(list)) return [];
    return list
      .filter((t): t is Record<string, unknown> => !!t && typeof t === 'object')
      .map((t) => ({
        id: `sys_${t.id}`,
        featureKey,
        name: text(t.templateName) || text(t.name) || text(t.templateKey) || functionKey,
        content: text(t.userPromptTemplate) || text(t.prompt) || text(t.systemPrompt) || '',
        ...(typeof t.systemPrompt === 'string' ? { systemPrompt: t.systemPrompt } : {}),
        source: 'system' as const,
        isDefault: t.isDefault === true,
        createdAt: text(t.createdAt),
        updatedAt: text(t.updatedAt),
      }));
  } catch (error) {
    console.warn(`[templateStore] 获取系统模板失败 (${functionKey}):`, error);
    return [];
  }
}

export async function listFeatureTemplates(featureKey: string, functionKey: string): Promise<FeatureTemplate[]> {
  const system = await fetchSystemTemplates(functionKey, featureKey);
  return [...listCustomTemplates(featureKey), ...system];
}
