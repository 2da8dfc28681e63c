// Which templates the drawer lists for a function and option, which one is in use and which
// one it opens for editing.
import { colorFallbackPrompt } from './colorFallbacks';
import type { DrawerTemplate } from './drawerApi';
import { asDrawerTemplate, type StoredUserTemplate } from './userTemplates';

export function fallbackTemplate(optionKey: string): DrawerTemplate {
  return {
    id: 0,
    templateKey: `fallback_${optionKey}`,
    templateName: `默认${optionKey}`,
    prompt: colorFallbackPrompt(optionKey),
    negativePrompt: '',
    description: '',
    optionKey,
    isDefault: true,
    isSystem: true,
    version: 1,
    createdAt: '',
    updatedAt: '',
  };
}

const str = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));

/** A server record in the drawer's shape; texts stay texts, whatever the service sent. */
export function fromServer(raw: Partial<DrawerTemplate> & Record<string, unknown>): DrawerTemplate {
  return {
    id: Number(raw.id) || 0,
    templateKey: str(raw.templateKey),
    templateName: str(raw.templateName),
    prompt: str(raw.prompt),
    negativePrompt: str(raw.negativePrompt),
    description: str(raw.description),
    optionKey: str(raw.optionKey),
    isDefault: raw.isDefault === true,
    isSystem: raw.isSystem !== false,
    version: Number(raw.version) || 1,
    createdAt: str(raw.createdAt),
    updatedAt: str(raw.updatedAt),
  };
}

export function drawerList(server: DrawerTemplate[], user: StoredUserTemplate[], optionKey: string): DrawerTemplate[] {
  const list = [...server, ...user.map((t) => asDrawerTemplate(t, optionKey))];
  return list.length > 0 ? list : [fallbackTemplate(optionKey)];
}

export function templateInUse(list: DrawerTemplate[], chosenId: string | null, activeTemplateId: unknown): DrawerTemplate | undefined {
  return (
    (chosenId !== null ? list.find((t) => String(t.id) === chosenId) : undefined) ??
    (activeTemplateId !== null && activeTemplateId !== undefined && activeTemplateId !== '' ? list.find((t) => String(t.id) === String(activeTemplateId)) : undefined)
  );
}

export function templateToEdit(list: DrawerTemplate[], inUse: DrawerTemplate | undefined): DrawerTemplate | undefined {
  return inUse ?? list.find((t) => t.isSystem && t.isDefault) ?? list[0];
}

/** The prompt shown for a template: its own, else the option's colour fallback. */
export function editedPrompt(t: DrawerTemplate | undefined, optionKey: string): string {
  return t?.prompt || colorFallbackPrompt(optionKey) || '';
}
