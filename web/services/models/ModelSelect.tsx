// The model dropdown used across pages, with a small icon per model family.
import { Select, type SelectProps } from 'antd';
import type { CSSProperties, ReactNode } from 'react';
import { findModelConfig, getModelAlias, modelLabel, type ModelSelectOption } from './modelsConfig';
import { getAllModelConfigs } from './modelsConfig';
import { modelName } from '../cloud/taskTypes';

const ICON_SIZE = 16;

// A neutral knot mark standing for the GPT family.
const GPT_LOGO =
  'data:image/svg+xml;utf8,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="8" cy="8" r="7.5" fill="#10a37f"/>' +
      '<path d="M8 3.2a2.6 2.6 0 0 1 2.5 1.9 2.6 2.6 0 0 1 1.9 3.4 2.6 2.6 0 0 1-2.3 3.7 2.6 2.6 0 0 1-4.2.6 2.6 2.6 0 0 1-2.3-3.7A2.6 2.6 0 0 1 5.5 5.1 2.6 2.6 0 0 1 8 3.2z" fill="none" stroke="#fff" stroke-width="1.1"/></svg>',
  );

const box: CSSProperties = { width: ICON_SIZE, height: ICON_SIZE, marginRight: 4, display: 'inline-flex', verticalAlign: 'middle', flex: 'none' };

function letterBadge(letter: string, color: string, title: string): ReactNode {
  return (
    <span
      title={title}
      style={{
        ...box,
        borderRadius: '50%',
        background: color,
        color: '#fff',
        fontWeight: 700,
        fontSize: Math.max(10, Math.round(ICON_SIZE * 0.72)),
        lineHeight: `${ICON_SIZE}px`,
        justifyContent: 'center',
        alignItems: 'center',
      }}
    >
      {letter}
    </span>
  );
}

const gptImage = (grey = false, alt = 'OpenAI') => (
  <img src={GPT_LOGO} alt={alt} style={{ ...box, ...(grey ? { filter: 'grayscale(1)', opacity: 0.6 } : {}) }} />
);
const emoji = (e: string, grey = false) => (
  <span style={{ ...box, fontSize: 13, lineHeight: `${ICON_SIZE}px`, ...(grey ? { filter: 'grayscale(1)', opacity: 0.6 } : {}) }}>{e}</span>
);

const defaultIcon = (
  <span style={{ ...box, borderRadius: 3, background: '#e5e7eb', alignItems: 'center', justifyContent: 'center' }}>
    <svg width="12" height="12" viewBox="0 0 12 12" fill="none" stroke="#6b7280" strokeWidth="1.2">
      <rect x="1" y="1.5" width="10" height="9" rx="1" />
      <circle cx="4" cy="4.5" r="1" />
      <path d="M1.5 9.5l3-3 2 2 1.5-1.5 2.5 2.5" />
    </svg>
  </span>
);

const ICON_TABLE: Record<string, () => ReactNode> = {
  openai: () => gptImage(false, 'OpenAI'),
  chatgpt: () => gptImage(false, 'GPT'),
  banana: () => emoji('🍌'),
  seedream: () => emoji('🎨'),
  gemini: () => letterBadge('G', '#ea4335', 'Gemini'),
  google: () => letterBadge('G', '#ea4335', 'Gemini'),
  memefast_gemini: () => letterBadge('G', '#111111', '魔因 Gemini'),
  sora: () => letterBadge('S', '#111827', 'Sora'),
  voe: () => letterBadge('V', '#7c3aed', 'VOE'),
  video: () => letterBadge('V', '#7c3aed', 'VOE'),
  grok: () => letterBadge('X', '#0f172a', 'Grok'),
  deepseek: () => letterBadge('D', '#2563eb', 'DeepSeek'),
  tts: () => letterBadge('T', '#0ea5e9', 'TTS'),
  voice_clone: () => letterBadge('C', '#f97316', 'Voice Clone'),
  suno: () => letterBadge('M', '#db2777', 'Suno Music'),
  minimax: () => letterBadge('M', '#6c5ce7', 'MiniMax'),
  minimax_h3: () => letterBadge('H', '#0d9488', 'MiniMax H3'),
  seedance: () => letterBadge('S', '#0e7490', 'Seedance'),
  gray_openai: () => gptImage(true),
  gray_banana: () => emoji('🍌', true),
  default: () => defaultIcon,
};

/** Which icon a model shows, by its icon type, else by its name. */
export function modelIconKey(name?: string, iconType?: string): string {
  if (iconType && iconType !== 'none' && ICON_TABLE[iconType]) return iconType;
  if (!name) return 'default';
  const n = name.toLowerCase();
  if (n.includes('sora')) return 'sora';
  if (n.includes('voe')) return 'voe';
  if (n.includes('grok')) return 'grok';
  if (n.includes('deepseek')) return 'deepseek';
  if (n.includes('suno') || n.includes('music')) return 'suno';
  if (n.includes('minimax')) return 'minimax';
  if (n.includes('voice-clone') || n.includes('voice_clone') || n.includes('clone')) return 'voice_clone';
  if (n.includes('tts') || n.includes('speech')) return 'tts';
  if (n.includes('nano-banana')) return 'banana';
  if (n.startsWith('gpt-image-') || n.startsWith('gpt-') || n.includes('gpt-image')) return 'openai';
  if (n.includes('gemini') || n.includes('google')) return 'gemini';
  if (n.includes('seedream') || n.includes('doubao-seed')) return 'seedream';
  return 'default';
}

export function getModelIcon(name?: string, iconType?: string): ReactNode {
  return ICON_TABLE[modelIconKey(name, iconType)]();
}

function findByValue(value: unknown) {
  const text = String(value ?? '');
  return (
    findModelConfig(text) ??
    getAllModelConfigs().find((m) => (modelName(m) ?? '').toLowerCase() === text.toLowerCase())
  );
}

export type ModelSelectProps = Omit<SelectProps, 'options'> & { options?: ModelSelectOption[] };

export function ModelSelect({ options = [], ...rest }: ModelSelectProps) {
  const items = options.map((o) => ({
    value: o.value,
    label: (
      <div>
        <span style={{ display: 'inline-flex', alignItems: 'center' }}>
          {getModelIcon(o._modelName, o._iconType)}
          {o.label}
        </span>
        {o._brandAlias ? <div style={{ fontSize: 11, color: '#999', paddingLeft: 22 }}>{o._brandAlias}</div> : null}
      </div>
    ),
    title: o.label,
  }));
  const labelRender: SelectProps['labelRender'] = ({ value }) => {
    const alias = getModelAlias(value as string);
    if (alias) {
      const m = findByValue(value);
      return (
        <span style={{ display: 'inline-flex', alignItems: 'center' }}>
          {getModelIcon(modelName(m), m?.icon_type)}
          {alias}
        </span>
      );
    }
    const opt = options.find((o) => o.value === String(value));
    if (!opt) {
      const m = findByValue(value);
      return (
        <span style={{ display: 'inline-flex', alignItems: 'center' }}>
          {getModelIcon(modelName(m), m?.icon_type)}
          {m ? modelLabel(m) : '未命名'}
        </span>
      );
    }
    return (
      <span style={{ display: 'inline-flex', alignItems: 'center' }}>
        {getModelIcon(opt._modelName, opt._iconType)}
        {opt.label ?? String(value)}
      </span>
    );
  };
  return <Select {...rest} options={items} labelRender={labelRender} />;
}

export default ModelSelect;
