import { describe, expect, it } from 'vitest';
import { TASK_API_MAP, TASK_TYPE_ROWS, normalizeAITask, normalizeResultPaths, normalizeTaskStatus, modelShownName } from './taskTypes';

describe('status normaliser of the single-task endpoints', () => {
  it.each([
    ['pending', 'queued'],
    ['Pending', 'queued'],
    ['queued', 'queued'],
    ['running', 'running'],
    ['PROCESSING', 'running'],
    ['success', 'success'],
    ['Completed', 'success'],
    ['failed', 'failed'],
    ['ERROR', 'failed'],
    ['cancelled', 'cancelled'],
    ['retrying', 'queued'],
    ['', 'queued'],
    [undefined, 'queued'],
    [3, 'queued'],
  ])('%j → %s', (word, expected) => {
    expect(normalizeTaskStatus(word)).toBe(expected);
  });
});

describe('result paths', () => {
  it.each([
    [['a', '', 'b'], ['a', 'b']],
    ['["a","b"]', ['a', 'b']],
    ['[not json', ['[not json']],
    ['一段分析文字', ['一段分析文字']],
    ['', []],
    [null, []],
    [undefined, []],
  ])('%j → %j', (value, expected) => {
    expect(normalizeResultPaths(value)).toEqual(expected);
  });
});

describe('AITask records', () => {
  it('takes the prompt from params text when empty and normalises status and paths', () => {
    const task = normalizeAITask({ id: 4, prompt: '', params: '{"prompt":"x"}', status: 'PROCESSING', resultLocalPaths: '["u"]' });
    expect(task).toMatchObject({ id: 4, prompt: 'x', status: 'running', resultLocalPaths: ['u'] });
    expect(normalizeAITask({ id: 5, prompt: 'own', params: { prompt: 'other' }, status: 'x' }).prompt).toBe('own');
  });
});

describe('vocabulary tables', () => {
  it('maps the submittable types to their endpoints and leaves the aliases out', () => {
    expect(TASK_TYPE_ROWS).toHaveLength(28);
    expect(TASK_API_MAP.inpaint?.endpoint).toBe('/tasks/submit/inpaint');
    expect(TASK_API_MAP.music_generation?.endpoint).toBe('/tasks/submit/image-to-video');
    expect(TASK_API_MAP.creative?.endpoint).toBe('/tasks/drawing');
    expect(TASK_API_MAP.text2img).toBeUndefined();
    expect(TASK_API_MAP.img2img).toBeUndefined();
    expect(Object.keys(TASK_API_MAP)).toHaveLength(26);
  });

  it.each([
    [{ alias: ' A ', display_name: 'D' }, 'A'],
    [{ display_name: 'D', brand_alias: 'B' }, 'D'],
    [{ displayName: 'D2' }, 'D2'],
    [{ brand_alias: 'B' }, 'B'],
    [{}, '未命名'],
  ])('model shown name of %j is %s', (model, name) => {
    expect(modelShownName(model as never)).toBe(name);
  });
});
