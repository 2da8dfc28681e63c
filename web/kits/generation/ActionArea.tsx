// The part of a generation page that must stay in view at 1280×800: the action area with the main
// buttons, their prices and the run's status is pinned to the bottom of the window while the
// parameters above it scroll, and the result pane beside it stays at the top of the window (it
// scrolls on its own when it is taller), so a run that was just started is seen to run.
import { useCallback, useEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { Progress } from 'antd';
import { LoadingOutlined } from '@ant-design/icons';
import { submitProgressText, usePreparationText, useSubmitProgress } from '../../services/tasks/submitProgress';

/** The height of the window's content area: the window less the header (64) and its padding (2 × 24). */
export const VIEW_HEIGHT = 'calc(100vh - 112px)';

/**
 * Style of a column that stays in view beside a longer one (a flex item: an antd Col or a div).
 * `offset` is how far below the top of the content area the column starts as the page opens
 * (the page's title row), so that a column holding the action area fits the window from the start.
 */
export function pinnedPane(offset = 0): CSSProperties {
  return {
    position: 'sticky',
    top: 0,
    alignSelf: 'flex-start',
    maxHeight: offset ? `calc(100vh - 112px - ${offset}px)` : VIEW_HEIGHT,
    overflowY: 'auto',
    overscrollBehavior: 'contain',
    paddingBottom: 24,
  };
}

export const PINNED_PANE: CSSProperties = pinnedPane();

export function PinnedPane({ children, style, testId }: { children: ReactNode; style?: CSSProperties; testId?: string }) {
  return (
    <div data-testid={testId ?? 'result-pane'} style={{ ...PINNED_PANE, ...style }}>
      {children}
    </div>
  );
}

/** A long step's progress: what runs now, how far when that is known (0-100), since when. */
export interface RunStep {
  text: string;
  percent?: number;
  /** Start of the step (ms); without a percentage the line counts the seconds since. */
  since?: number;
}

export interface RunStepControl {
  step: RunStep | null;
  /** Moves to a new step (its seconds count from now) or updates the percentage of the same one. */
  to: (text: string, percent?: number) => void;
  end: () => void;
}

/** The step of a page's long run, for the action area or a panel. */
export function useRunStep(): RunStepControl {
  const [step, setStep] = useState<RunStep | null>(null);
  const to = useCallback(
    (text: string, percent?: number) =>
      setStep((cur) => ({ text, percent, since: cur && cur.text === text ? cur.since : Date.now() })),
    [],
  );
  const end = useCallback(() => setStep(null), []);
  return useMemo(() => ({ step, to, end }), [step, to, end]);
}

function useSecondsSince(since: number | undefined): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (since === undefined) return;
    setNow(Date.now());
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [since]);
  return since === undefined ? 0 : Math.max(0, Math.floor((now - since) / 1000));
}

const RUNNING = new Set(['running', 'queued', 'pending', 'generating', 'processing', 'submitting']);
const DONE = new Set(['success', 'completed', 'done']);
const FAILED = new Set(['failed', 'error', 'timeout', 'cancelled']);

/** Running, finished and failed entries of a run, by each entry's status word. */
export function countRuns(items: ReadonlyArray<{ status?: string }>): { running: number; success: number; failed: number } {
  const c = { running: 0, success: 0, failed: 0 };
  for (const { status = '' } of items) {
    if (RUNNING.has(status)) c.running++;
    else if (DONE.has(status)) c.success++;
    else if (FAILED.has(status)) c.failed++;
  }
  return c;
}

/** "进行中 2 · 成功 5 · 失败 1" over a run's results; "" before the first run. */
export function runCountsText(c: { running: number; success: number; failed: number }): string {
  if (c.running + c.success + c.failed === 0) return '';
  return `进行中 ${c.running} · 成功 ${c.success} · 失败 ${c.failed}`;
}

export interface ActionAreaProps {
  /** The main buttons, each with its price. */
  children: ReactNode;
  /** The run's status line (counts, hints); shown under the buttons. */
  status?: ReactNode;
  /** The step a long run is at. */
  step?: RunStep | null;
  style?: CSSProperties;
}

/** Text and bar of a running step; used by the action area and by panels that run long steps. */
export function RunStepLine({ step }: { step: RunStep }) {
  const seconds = useSecondsSince(step.percent === undefined ? step.since : undefined);
  return (
    <div data-testid="run-step" style={{ display: 'flex', flex: step.percent === undefined ? '0 1 auto' : '1 1 200px', minWidth: 0, alignItems: 'center', gap: 8, fontSize: 12, color: '#1677ff' }}>
      <LoadingOutlined spin />
      <span style={{ whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>
        {step.text}
        {seconds > 0 && `（${seconds} 秒）`}
      </span>
      {/* A step at 100 % still runs (its spinner turns): the figure, not antd's green check. */}
      {step.percent !== undefined && <Progress percent={Math.round(step.percent)} format={(p) => `${p}%`} status="active" size="small" style={{ flex: 1, margin: 0, minWidth: 80 }} />}
    </div>
  );
}

export function ActionArea({ children, status, step, style }: ActionAreaProps) {
  const submitted = submitProgressText(useSubmitProgress());
  // While the batch's pictures are still uploaded no submit can be answered yet: say so.
  const preparing = usePreparationText();
  const progress = [preparing, submitted].filter(Boolean).join(' · ');
  return (
    <div
      data-testid="action-area"
      style={{
        // The window's content area (and a pinned pane) keeps 24 px of padding below the sticky
        // edge: the area reaches over it so that nothing scrolls by underneath.
        position: 'sticky',
        bottom: -24,
        marginBottom: -24,
        zIndex: 5,
        background: '#fff',
        padding: '10px 0 32px',
        borderTop: '1px solid #f0f0f0',
        boxShadow: '0 -6px 8px -8px rgba(0, 0, 0, 0.25)',
        display: 'flex',
        flexDirection: 'column',
        gap: 6,
        ...style,
      }}
    >
      {children}
      {/* The run's lines share one row whose place is kept before the first run, so the buttons
          above do not jump under the pointer when a click starts the run. */}
      <div data-testid="run-lines" style={{ minHeight: 18, display: 'flex', flexWrap: 'wrap', alignItems: 'center', columnGap: 12, rowGap: 4 }}>
        {progress && <RunStepLine step={{ text: progress }} />}
        {step && <RunStepLine step={step} />}
        {status && (
          <div data-testid="run-status" style={{ fontSize: 12, color: 'rgba(0, 0, 0, 0.55)' }}>
            {status}
          </div>
        )}
      </div>
    </div>
  );
}
