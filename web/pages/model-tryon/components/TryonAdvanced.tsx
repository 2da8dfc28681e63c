// The try-on page's collapsed advanced options: person source, reuse switches, multi-person mode
// and the single-person and scene choices.
import { Collapse, Radio, Select, Switch, Typography } from 'antd';
import type { TryonState } from '../../../shell/store';
import { MODEL_SOURCES, PERSON_FIELD_LABELS, TRYON_HINTS, TRYON_PERSON_OPTIONS, type PersonField } from '../../../presets/tryon/options';
import { MULTI_SCENE_MODES, MULTI_SUBJECTS } from '../../../presets/tryon/multiPerson';

export interface TryonAdvancedProps {
  s: TryonState;
  onSource: (source: string) => void;
  onMultiMode: (mode: string) => void;
  patch: (p: Partial<TryonState>) => void;
}

const Hint = ({ k }: { k: string }) => (
  <Typography.Text type="secondary" style={{ fontSize: 12, display: 'block' }}>
    {TRYON_HINTS[k]}
  </Typography.Text>
);

const Row = ({ label, hint, children }: { label: string; hint: string; children: React.ReactNode }) => (
  <div style={{ marginBottom: 10 }}>
    <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
      <span style={{ minWidth: 96 }}>{label}</span>
      {children}
    </div>
    <Hint k={hint} />
  </div>
);

const PERSON_FIELDS: PersonField[] = ['gender', 'age', 'body', 'region', 'background', 'shot'];
const LOCKED_IN_MULTI = new Set<PersonField>(['gender', 'age', 'body']);

export function TryonAdvanced({ s, onSource, onMultiMode, patch }: TryonAdvancedProps) {
  const multi = s.multiSceneMode !== 'single';
  const body = (
    <div data-testid="tryon-advanced">
      <Row label="人物来源" hint="modelSource">
        <Radio.Group
          size="small"
          optionType="button"
          value={s.modelSource}
          disabled={s.pairingMode === 'paired'}
          options={MODEL_SOURCES.map((o) => ({ label: o.label, value: o.value }))}
          onChange={(e) => onSource(e.target.value)}
        />
      </Row>
      <Row label="复用场景" hint="reuseScene">
        <Switch size="small" checked={s.reuseScene} checkedChildren="开" unCheckedChildren="关" onChange={(v) => patch({ reuseScene: v })} data-testid="tryon-reuse-scene" />
      </Row>
      <Row label="复用姿态" hint="reusePose">
        <Switch size="small" checked={s.reusePose} checkedChildren="开" unCheckedChildren="关" onChange={(v) => patch({ reusePose: v })} />
      </Row>
      <Row label="多人情景模式" hint="multiSceneMode">
        <Select size="small" style={{ width: 180 }} value={s.multiSceneMode} options={MULTI_SCENE_MODES.map((m) => ({ label: m.label, value: m.value }))} onChange={onMultiMode} />
      </Row>
      {multi && (
        <Row label="主展示对象" hint="multiSubject">
          <Select size="small" style={{ width: 180 }} value={s.multiSubject} options={MULTI_SUBJECTS.map((m) => ({ label: m.label, value: m.value }))} onChange={(v) => patch({ multiSubject: v })} />
        </Row>
      )}
      {PERSON_FIELDS.map((f) => (
        <Row key={f} label={PERSON_FIELD_LABELS[f]} hint={f}>
          <Select
            size="small"
            style={{ width: 180 }}
            value={s[f] as string}
            disabled={multi && LOCKED_IN_MULTI.has(f)}
            options={TRYON_PERSON_OPTIONS[f].map((o) => ({ label: o.label, value: o.value }))}
            onChange={(v) => patch({ [f]: v })}
          />
        </Row>
      ))}
    </div>
  );
  return <Collapse size="small" items={[{ key: 'advanced', label: '高级选项', children: body }]} />;
}
