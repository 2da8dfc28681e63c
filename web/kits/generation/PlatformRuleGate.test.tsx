import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { usePlatformRuleGate } from './PlatformRuleGate';
import { useOneRun } from './useOneRun';

const validate = vi.hoisted(() => vi.fn());
vi.mock('../../services/templates/prompts', () => ({ validatePlatformRules: validate }));

afterEach(() => {
  cleanup();
  validate.mockReset();
});

// A paid button whose run starts only once the platform-rule check has answered.
function CheckedButton({ starts }: { starts: string[] }) {
  const { gate } = usePlatformRuleGate();
  const guard = useOneRun('gate-test', 'generate');
  return <button onClick={() => void gate({ rule_type: 'main_image' }, () => void guard.run(async () => void starts.push('run')))}>生成</button>;
}

describe('platform-rule gate', () => {
  it('starts one run for a double click whose second press comes after the first run ended', async () => {
    const answers: Array<() => void> = [];
    validate.mockImplementation(() => new Promise((r) => answers.push(() => r({ reasons: [] }))));
    const starts: string[] = [];
    render(<CheckedButton starts={starts} />);
    const button = screen.getByRole('button');
    const press = async (detail: number) => {
      fireEvent.click(button, { detail });
      await act(async () => answers.splice(0).forEach((answer) => answer()));
      await act(async () => new Promise((r) => setTimeout(r, 300)));
    };
    await press(1);
    expect(starts).toEqual(['run']);
    // A loaded machine hands over the second press late: the check and the run are over by then.
    await press(2);
    expect(starts).toEqual(['run']);
    // A later single click is a run of its own.
    await press(1);
    expect(starts).toEqual(['run', 'run']);
  });
});
