// The seller's own drawer templates per function and option, the chosen template, and the
// per-function choices the page composes into one analysis supplement.
import type { DrawerTemplate } from './drawerApi';

export const USER_TEMPLATE_PREFIX = 'qz_detail_custom_tpl';
export const ACTIVE_TEMPLATE_PREFIX = 'qz_detail_active_';
export const FUNCTION_CHOICE_PREFIX = 'detail_page_tpl_';
export const DRAWER_PROMPT_KEY = 'detail_page_drawer_prompt';
export const TEMPLATE_ID_KEY = 'detail_page_template_id';
export const DRAWER_TEMPLATE_ID = 'drawer_active';

/** The functions whose choices make the composite, in this order. */
export const COMPOSITE_FUNCTIONS = ['detail_product', 'detail_brand', 'detail_lighting', 'detail_composition', 'detail_color'] as const;
export const COMPOSITE_SEPARATOR = '\n\n---\n\n';

export interface StoredUserTemplate {
  id: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  createdAt: string;
  updatedAt: string;
}

const userKey = (f: string, o: string) => `${USER_TEMPLATE_PREFIX}_${f}_${o}`;

export function readUserTemplates(f: string, o: string): StoredUserTemplate[] {
  try {
    const parsed = JSON.parse(localStorage.getItem(userKey(f, o)) || '[]');
    return Array.isArray(parsed) ? parsed.filter((t) => t && typeof t === 'object' && typeof t.id === 'string') : [];
  } catch {
    // An unreadable list counts as empty; the next write replaces it.
    return [];
  }
}

function writeUserTemplates(f: string, o: string, list: StoredUserTemplate[]): void {
  localStorage.setItem(userKey(f, o), JSON.stringify(list));
}

export function asDrawerTemplate(t: StoredUserTemplate, o: string): DrawerTemplate {
  const n = Number(t.id.replace(/^custom_/, ''));
  return {
    id: Number.isFinite(n) ? n : 0,
    templateKey: t.id,
    templateName: t.templateName,
    prompt: t.prompt,
    negativePrompt: t.negativePrompt,
    description: `自定义 - ${o}`,
    optionKey: o,
    isDefault: false,
    isSystem: false,
    version: 1,
    createdAt: t.createdAt,
    updatedAt: t.updatedAt,
  };
}

/** Adds a user template; a name used by another user template of the pair is refused. */
export function createUserTemplate(f: string, o: string, name: string, prompt: string, negativePrompt: string, now = Date.now()): StoredUserTemplate {
  const list = readUserTemplates(f, o);
  if (list.some((t) => t.templateName === name)) throw new Error(`模板名称「${name}」已存在`);
  const stamp = new Date(now).toISOString();
  const created: StoredUserTemplate = { id: `custom_${now}`, templateName: name, prompt, negativePrompt, createdAt: stamp, updatedAt: stamp };
  writeUserTemplates(f, o, [...list, created]);
  return created;
}

export function updateUserTemplate(f: string, o: string, id: string, prompt: string, negativePrompt: string): StoredUserTemplate {
  const list = readUserTemplates(f, o);
  const index = list.findIndex((t) => t.id === id);
  if (index < 0) throw new Error('模板不存在');
  const updated = { ...list[index], prompt, negativePrompt, updatedAt: new Date().toISOString() };
  list[index] = updated;
  writeUserTemplates(f, o, list);
  return updated;
}

export function deleteUserTemplate(f: string, o: string, id: string): void {
  writeUserTemplates(
    f,
    o,
    readUserTemplates(f, o).filter((t) => t.id !== id),
  );
}

export function readChosenTemplateId(f: string, o: string): string | null {
  return localStorage.getItem(`${ACTIVE_TEMPLATE_PREFIX}${f}_${o}`);
}

export function writeChosenTemplateId(f: string, o: string, id: number | string): void {
  localStorage.setItem(`${ACTIVE_TEMPLATE_PREFIX}${f}_${o}`, String(id));
}

export interface FunctionChoice {
  prompt: string;
  negativePrompt: string;
}

export function writeFunctionChoice(f: string, choice: FunctionChoice): void {
  localStorage.setItem(FUNCTION_CHOICE_PREFIX + f, JSON.stringify(choice));
}

function readFunctionPrompt(f: string): string {
  try {
    const parsed = JSON.parse(localStorage.getItem(FUNCTION_CHOICE_PREFIX + f) || 'null');
    return parsed && typeof parsed.prompt === 'string' ? parsed.prompt : '';
  } catch {
    return '';
  }
}

/** The stored prompts of the five functions, empties skipped, joined by the separator. */
export function buildCompositePrompt(): string {
  return COMPOSITE_FUNCTIONS.map(readFunctionPrompt)
    .filter((p) => p.trim() !== '')
    .join(COMPOSITE_SEPARATOR);
}
