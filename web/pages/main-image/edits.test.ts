import { describe, expect, it } from 'vitest';
import { withAbKeys, withMissingCards, withOutput, withPosterMode, withSize } from './edits';
import { defaultState, type MainImageState, type OutputSettings } from './state';

const withOut = (patch: Partial<OutputSettings>): MainImageState => {
  const s = defaultState();
  return { ...s, output: { ...s.output, ...patch } };
};

describe('size edits', () => {
  it.each([
    ['multi-size on: a new ratio joins the list', { multiSizeEnabled: true, multiSizeRatios: ['1:1'] }, '3:4', ['1:1', '3:4']],
    ['multi-size on: a listed ratio is not added twice', { multiSizeEnabled: true, multiSizeRatios: ['3:4'] }, '3:4', ['3:4']],
    ['multi-size on: "auto" never joins', { multiSizeEnabled: true, multiSizeRatios: [] }, 'auto', []],
    ['multi-size off: the list is left alone', { multiSizeEnabled: false, multiSizeRatios: [] }, '3:4', []],
  ])('%s', (_name, output, ratio, expected) => {
    const next = withSize(withOut(output), { ratio });
    expect(next.output.sizeValue.ratio).toBe(ratio);
    expect(next.output.multiSizeRatios).toEqual(expected);
  });

  it('turning multi-size on starts the list with the current ratio, unless it is "auto"', () => {
    expect(withOutput(withOut({ sizeValue: { ratio: '16:9' } }), { multiSizeEnabled: true }).output.multiSizeRatios).toEqual(['16:9']);
    expect(withOutput(withOut({ sizeValue: { ratio: 'auto' } }), { multiSizeEnabled: true }).output.multiSizeRatios).toEqual([]);
    expect(withOutput(withOut({ sizeValue: { ratio: '16:9' } }), { userPrompt: 'x' }).output.multiSizeRatios).toEqual([]);
  });
});

describe('strategy cards', () => {
  it('a selection change keeps edited cards, builds new ones and drops removed ones', () => {
    const s = withOut({ abKeys: ['premium', 'ctr'], strategyPrompts: { premium: '我改过的', ctr: '另一张' } });
    const next = withAbKeys(s, ['premium', 'emotion']);
    expect(Object.keys(next.output.strategyPrompts)).toEqual(['premium', 'emotion']);
    expect(next.output.strategyPrompts.premium).toBe('我改过的');
    expect(next.output.strategyPrompts.emotion).not.toBe('');
  });

  it('switching poster mode rebuilds every card, edited ones included', () => {
    const s = withOut({ abKeys: ['premium'], strategyPrompts: { premium: '我改过的' } });
    const next = withPosterMode(s, true);
    expect(next.output.posterMode).toBe(true);
    expect(next.output.strategyPrompts.premium).not.toBe('我改过的');
    expect(next.output.strategyPrompts.premium).toBe(withAbKeys({ ...next, output: { ...next.output, strategyPrompts: {} } }, ['premium']).output.strategyPrompts.premium);
  });

  it('a restored state gets cards only for strategies without one, and stays the same object otherwise', () => {
    const complete = withOut({ abKeys: ['premium'], strategyPrompts: { premium: '我改过的' } });
    expect(withMissingCards(complete)).toBe(complete);
    const lacking = withOut({ abKeys: ['premium', 'ctr'], strategyPrompts: { premium: '我改过的' } });
    const filled = withMissingCards(lacking).output.strategyPrompts;
    expect(filled.premium).toBe('我改过的');
    expect(filled.ctr).toBeTruthy();
  });
});
