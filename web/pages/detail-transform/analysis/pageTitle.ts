import type { JsonObject } from '../../../services/analysis/jsonScan';
import { firstText, normalizeTransformAnalysis } from './normalize';

/** "第N页 <type>｜<theme>" for the page at 0-based `index`; falls back to the per-page lists, then to "Page N". */
export function transformPageTitle(record: JsonObject | null | undefined, index: number): string {
  const number = index + 1;
  const page = normalizeTransformAnalysis(record, number)?.pages[index];
  let type: string;
  let theme: string;
  if (page) {
    type = firstText(page, 'type') || `Page ${number}`;
    theme = firstText(page, 'goal', 'selling_point');
  } else {
    const mapping = Array.isArray(record?.page_mapping) ? record.page_mapping[index] : undefined;
    const structure = Array.isArray(record?.page_structure) ? record.page_structure[index] : undefined;
    type = firstText(mapping, 'reference_page_type') || firstText(structure, 'page_type') || `Page ${number}`;
    theme = firstText(mapping, 'new_page_theme') || firstText(structure, 'page_goal');
  }
  return `第${number}页 ${type}${theme ? `｜${theme}` : ''}`;
}
