// The structure editor: before an analysis it edits the seller's own brief; after one it shows the
// chosen screen's direction and an edit replaces that screen's brief, stored at once.
import { Input, Select, Space } from 'antd';
import { directionText, parseDirectionText } from '../prompts';
import { SUPER_KEYS, labelOf, persistFull, type DetailPort, type DetailState } from '../state';
import { inStructureOrder } from './ParameterPanel';

/** The screen the editor shows: the stored one when ticked, else the first ticked, else the first screen. */
export function editorKeyOf(s: Pick<DetailState, 'params' | 'activeStructurePromptKey'>): string {
  const { structure } = s.params;
  return structure.includes(s.activeStructurePromptKey) ? s.activeStructurePromptKey : structure[0] ?? SUPER_KEYS[0];
}

export function StructureEditor({ state, port }: { state: DetailState; port: DetailPort }) {
  const analysis = state.superStructuredData;
  const key = editorKeyOf(state);
  const text = analysis ? directionText(analysis, key, state.params.userPrompt || state.analysisText) : state.params.userPrompt;
  const edit = (value: string) => {
    if (!analysis) {
      port.set((s) => ({ params: { ...s.params, userPrompt: value } }));
      return;
    }
    port.set({ superStructuredData: { ...analysis, directions: { ...analysis.directions, [key]: parseDirectionText(value, analysis.directions[key]) } } });
    persistFull(port);
  };
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Select
        data-testid="structure-editor-key"
        disabled={!analysis}
        placeholder={analysis ? '结构项' : '请先点击AI分析'}
        value={analysis ? key : undefined}
        options={inStructureOrder(state.params.structure).map((k) => ({ value: k, label: labelOf(k) }))}
        onChange={(k: string) => port.set({ activeStructurePromptKey: k })}
        style={{ width: '100%' }}
      />
      <Input.TextArea
        data-testid="structure-editor-text"
        rows={analysis ? 12 : 6}
        placeholder={analysis ? `${labelOf(key)}内容` : '可输入额外描述（可选）'}
        value={text}
        onChange={(e) => edit(e.target.value)}
      />
    </Space>
  );
}
