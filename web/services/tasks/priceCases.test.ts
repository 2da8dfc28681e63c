// The shared price cases (testdata/price-cases.json, also read by the service's tests): the estimate
// a page shows, from the request's billing fields, is the points of every case.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { ModelConfig, TaskTypeConfig } from '../cloud/taskTypes';
import { calculateEstimatedPoints, calculateTaskCost } from './costEstimator';
import { costOptionsOf } from './pricing';

interface PriceCase {
  why: string;
  task: string;
  model: number | null;
  width?: number;
  height?: number;
  resolution?: string;
  count: number;
  duration?: number;
  points: number;
}

const file = resolve(__dirname, '../../../testdata/price-cases.json');
const table = JSON.parse(readFileSync(file, 'utf8')) as { models: ModelConfig[]; task_types: TaskTypeConfig[]; cases: PriceCase[] };

const state = (() => {
  const s = {
    taskTypeConfigs: table.task_types,
    modelConfigs: table.models,
    billingConfig: {},
    systemModelConfigs: [],
    calculateEstimatedPoints: (...a: unknown[]) => (calculateEstimatedPoints as (...x: unknown[]) => number)(s, ...a),
  };
  return s;
})();

describe('shared price cases', () => {
  it.each(table.cases.map((c) => [c.why, c] as const))('%s', (_why, c) => {
    const basis = {
      billingType: c.task,
      ...(c.model !== null ? { model: c.model } : {}),
      ...(c.width && c.height ? { width: c.width, height: c.height } : {}),
      ...(c.resolution ? { resolution: c.resolution } : {}),
      tasks: 1,
    };
    const options = { ...costOptionsOf(basis, state as never), count: c.count, ...(c.duration !== undefined ? { duration: c.duration } : {}) };
    expect(calculateTaskCost(c.task, options, state as never).total).toBe(c.points);
  });
});
