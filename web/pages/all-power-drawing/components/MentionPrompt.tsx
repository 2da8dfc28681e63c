// The prompt box with the "@" reference popup: typing "@" after a non-word character opens a
// list of the assets; choosing one writes "@<i> " in place of the "@".
import { Input } from 'antd';
import type { TextAreaRef } from 'antd/es/input/TextArea';
import { useEffect, useRef, useState } from 'react';
import { insertMention, typedMentionAt, type DrawingAsset } from '../prompts/drawingPrompt';

export interface MentionPromptProps {
  value: string;
  onChange: (text: string) => void;
  assets: readonly DrawingAsset[];
  rows?: number;
  placeholder?: string;
}

const POPUP_SPACE = 288;

export function MentionPrompt({ value, onChange, assets, rows = 6, placeholder }: MentionPromptProps) {
  const ref = useRef<TextAreaRef>(null);
  const [at, setAt] = useState<number | null>(null);
  const [above, setAbove] = useState(false);
  const caretAfter = useRef<number | null>(null);

  useEffect(() => {
    const el = ref.current?.resizableTextArea?.textArea;
    if (el && caretAfter.current !== null) {
      el.focus();
      el.setSelectionRange(caretAfter.current, caretAfter.current);
      caretAfter.current = null;
    }
  }, [value]);

  useEffect(() => {
    if (at === null) return;
    const close = (e: KeyboardEvent) => e.key === 'Escape' && setAt(null);
    window.addEventListener('keydown', close);
    return () => window.removeEventListener('keydown', close);
  }, [at]);

  const change = (next: string, caret: number) => {
    const found = assets.length ? typedMentionAt(value, next, caret) : -1;
    if (found >= 0) {
      const box = ref.current?.resizableTextArea?.textArea?.getBoundingClientRect();
      setAbove(Boolean(box && box.top >= POPUP_SPACE));
      setAt(found);
    } else setAt(null);
    onChange(next);
  };

  const choose = (index: number) => {
    if (at === null) return;
    const r = insertMention(value, at, index);
    caretAfter.current = r.caret;
    setAt(null);
    onChange(r.text);
  };

  return (
    <div style={{ position: 'relative' }}>
      <Input.TextArea
        ref={ref}
        aria-label="原始提示词"
        rows={rows}
        placeholder={placeholder}
        value={value}
        onChange={(e) => change(e.target.value, e.target.selectionStart ?? e.target.value.length)}
        onBlur={() => setTimeout(() => setAt(null), 200)}
      />
      {at !== null && (
        <div
          role="listbox"
          aria-label="选择参考图"
          style={{
            position: 'absolute',
            left: 0,
            [above ? 'bottom' : 'top']: '100%',
            zIndex: 1050,
            background: '#fff',
            boxShadow: '0 4px 12px rgba(0,0,0,0.15)',
            borderRadius: 6,
            padding: 8,
            width: 320,
            maxHeight: 280,
            overflowY: 'auto',
          }}
        >
          <div style={{ fontSize: 12, color: '#888', marginBottom: 6 }}>选择要引用的参考图（{assets.length} 张）</div>
          {assets.map((a, i) => (
            <div
              key={a.id}
              role="option"
              aria-selected={false}
              onMouseDown={(e) => {
                e.preventDefault();
                choose(i + 1);
              }}
              style={{ display: 'flex', gap: 8, alignItems: 'center', padding: 4, cursor: 'pointer' }}
            >
              <b>@{i + 1}</b>
              <img src={a.url} alt={`@${i + 1}`} style={{ width: 64, height: 64, objectFit: 'cover', borderRadius: 4 }} />
              <span style={{ flex: 1 }}>{a.name || `参考图 ${i + 1}`}</span>
              <span style={{ color: '#999', fontSize: 12 }}>{a.type}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
