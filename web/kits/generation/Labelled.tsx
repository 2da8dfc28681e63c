// A short label and its control, kept on one line: where a row of them wraps, a label moves to
// the next line with its control instead of staying behind at the end of the line above.
import type { ReactNode } from 'react';

export function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <span style={{ display: 'inline-flex', alignItems: 'center', gap: 8, whiteSpace: 'nowrap' }}>
      <span>{label}</span>
      {children}
    </span>
  );
}
