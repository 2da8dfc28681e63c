// Filtering and display helpers of the workflow template centre.
import type { WorkflowTemplate } from '../../services/templates/templates';

export interface TemplateFilter {
  search: string;
  category?: string;
  kind?: 'system' | 'custom';
}

export function filterTemplates(list: WorkflowTemplate[], f: TemplateFilter): WorkflowTemplate[] {
  const q = f.search.trim().toLowerCase();
  return list.filter((t) => {
    if (q) {
      const inText = [t.name, t.description ?? ''].some((s) => String(s).toLowerCase().includes(q));
      const inTags = (t.tags ?? []).some((tag) => String(tag).toLowerCase().includes(q));
      if (!inText && !inTags) return false;
    }
    if (f.category && t.category !== f.category) return false;
    if (f.kind === 'system' && !t.isSystem) return false;
    if (f.kind === 'custom' && t.isSystem) return false;
    return true;
  });
}

export const categoriesOf = (list: WorkflowTemplate[]) =>
  [...new Set(list.map((t) => t.category).filter((c): c is string => !!c))].sort((a, b) => a.localeCompare(b));

export const cut = (text: string | undefined, n: number) => (!text ? '' : text.length > n ? text.slice(0, n) + '…' : text);

export const splitTags = (text: string | undefined) =>
  String(text ?? '')
    .split(/[,，]/)
    .map((s) => s.trim())
    .filter(Boolean);

/** JSON of the first three nodes, "..." after them when there are more. */
export function nodePreview(t: WorkflowTemplate): string {
  const nodes = t.nodes ?? [];
  const text = JSON.stringify(nodes.slice(0, 3), null, 2);
  return nodes.length > 3 ? `${text}\n...` : text;
}

/** The text of the node-output field: parsed JSON, or nothing when empty or unreadable. */
export function parseOutput(text: string): { value?: unknown; unreadable: boolean } {
  if (!text.trim()) return { unreadable: false };
  try {
    return { value: JSON.parse(text), unreadable: false };
  } catch {
    return { unreadable: true };
  }
}
