// The rounded header chips and the small counters of the task group.
import type { CSSProperties, ReactNode } from 'react';

export const CHIP_COLOURS = {
  green: { background: '#f6ffed', border: '#b7eb8f', color: '#389e0d' },
  indigo: { background: '#f0f5ff', border: '#adc6ff', color: '#1d39c4' },
  teal: { background: '#e6fffb', border: '#87e8de', color: '#08979c' },
  purple: { background: '#f9f0ff', border: '#d3adf7', color: '#722ed1' },
  blue: { background: '#e6f4ff', border: '#91caff', color: '#0958d9' },
} as const;

export type ChipColour = keyof typeof CHIP_COLOURS;

export function Chip({
  colour,
  children,
  onClick,
  bold,
  testId,
  style,
}: {
  colour: ChipColour;
  children: ReactNode;
  onClick?: () => void;
  bold?: boolean;
  testId?: string;
  style?: CSSProperties;
}) {
  const c = CHIP_COLOURS[colour];
  return (
    <span
      role="button"
      tabIndex={0}
      data-testid={testId}
      onClick={onClick}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') onClick?.();
      }}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        gap: 4,
        height: 28,
        padding: '0 12px',
        borderRadius: 14,
        fontSize: 13,
        lineHeight: '26px',
        cursor: 'pointer',
        whiteSpace: 'nowrap',
        background: c.background,
        border: `1px solid ${c.border}`,
        color: c.color,
        fontWeight: bold ? 600 : 400,
        userSelect: 'none',
        ...style,
      }}
    >
      {children}
    </span>
  );
}

export function Counter({ value, colour, pulse, testId }: { value: number; colour: string; pulse?: boolean; testId?: string }) {
  if (!(value > 0)) return null;
  return (
    <span
      data-testid={testId}
      className={pulse ? 'layout-counter-pulse' : undefined}
      style={{
        display: 'inline-flex',
        alignItems: 'center',
        justifyContent: 'center',
        minWidth: 18,
        height: 18,
        padding: '0 5px',
        borderRadius: 9,
        fontSize: 11,
        color: '#fff',
        background: colour,
        lineHeight: '18px',
      }}
    >
      {value}
    </span>
  );
}

/** The pulse of the open-task counter: a slight grow and a fading ring every 1.8 s. */
export const COUNTER_PULSE_CSS = `
@keyframes layout-counter-pulse {
  0% { transform: scale(1); box-shadow: 0 0 0 0 rgba(24,144,255,0.6); }
  50% { transform: scale(1.1); box-shadow: 0 0 0 6px rgba(24,144,255,0); }
  100% { transform: scale(1); box-shadow: 0 0 0 0 rgba(24,144,255,0); }
}
.layout-counter-pulse { animation: layout-counter-pulse 1.8s ease-out infinite; }
`;

/** Header items keep their size (the shop's name whole); only the user name gives way. */
export const HEADER_CSS = `
.app-header-right > * { flex-shrink: 0; }
.app-header-right > .header-user { flex-shrink: 1; min-width: 24px; overflow: hidden; }
.header-user .ant-space-item:last-child { min-width: 0; overflow: hidden; }
/* The name takes the width its item is given and ends in an ellipsis there, never clipped mid-character. */
.header-user .ant-space-item:last-child > span { display: block; }
`;
