// The strength bar under the registration's password field; hidden while the field is empty.
import { passwordStrength } from '../../passwordRules';

export function StrengthMeter({ password }: { password: string }) {
  const s = passwordStrength(password);
  if (s.score <= 0) return null;
  return (
    <div data-testid="password-strength" style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: -16, marginBottom: 16 }}>
      <div style={{ flex: 1, height: 6, background: '#f0f0f0', borderRadius: 3 }}>
        <div style={{ width: `${s.fraction * 100}%`, height: '100%', background: s.color, borderRadius: 3 }} />
      </div>
      <span style={{ color: s.color, fontSize: 12 }}>{s.label}</span>
    </div>
  );
}
