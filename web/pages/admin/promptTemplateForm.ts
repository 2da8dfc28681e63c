// The prompt template form's record: two JSON fields edited as text.
export const SCOPES: ReadonlyArray<[string, string]> = [
  ['drawing', '绘图'],
  ['image_edit', '图片编辑'],
  ['language', '语言优化'],
  ['all', '全部'],
];
export const ENTRY_LOCATIONS: ReadonlyArray<[string, string]> = [
  ['context_menu', '右键菜单'],
  ['workflow', '工作流'],
  ['postprocess', '后期处理'],
  ['drawing_engine', '绘图引擎'],
  ['ecommerce', '电商工具箱'],
];
export const scopeLabel = (s: string | undefined) => SCOPES.find(([k]) => k === s)?.[1] ?? s ?? '-';

const JSON_TEXT_FIELDS: ReadonlyArray<[string, string, string]> = [
  ['variableSchemaText', 'variableSchema', '变量定义不是有效的 JSON'],
  ['parameterDefaultsText', 'parameterDefaults', '默认参数覆盖不是有效的 JSON'],
];

export const jsonTextOf = (v: unknown) => (v === undefined || v === null || v === '' ? '' : typeof v === 'string' ? v : JSON.stringify(v, null, 2));

/** Form values as sent: the JSON texts parsed into their fields, empty ones left out; an
 *  unreadable one throws its message. */
export function templatePayload(values: Record<string, any>): Record<string, any> {
  const out: Record<string, any> = { ...values };
  for (const [textKey, field, refusal] of JSON_TEXT_FIELDS) {
    const text = String(values[textKey] ?? '').trim();
    delete out[textKey];
    delete out[field];
    if (!text) continue;
    try {
      out[field] = JSON.parse(text);
    } catch {
      throw new Error(refusal);
    }
  }
  return out;
}

export function templateFormValues(t: Record<string, any>): Record<string, any> {
  return { ...t, variableSchemaText: jsonTextOf(t.variableSchema), parameterDefaultsText: jsonTextOf(t.parameterDefaults) };
}

export const NEW_BLOCK = Object.freeze({ scope: 'drawing', entryLocation: 'context_menu', allowUserSelect: false, allowUserCustom: true, sortOrder: 0, isActive: true });
export const NEW_TEMPLATE = Object.freeze({ sortOrder: 0, isDefault: false, isActive: true });
