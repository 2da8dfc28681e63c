import { describe, expect, it } from 'vitest';
import { typeShare } from './statistics';
import type { AITask } from '../../services/cloud/taskTypes';

describe('task type share', () => {
  it('names each type as the seller knows it, an unknown type as it stands', () => {
    const tasks = [{ taskType: 'drawing' }, { taskType: 'drawing' }, { taskType: 'image_to_video' }, { taskType: 'made_up' }] as AITask[];
    expect(typeShare(tasks).map((r) => [r.name, r.count, r.percent])).toEqual([
      ['绘图', 2, 50],
      ['图生视频', 1, 25],
      ['made_up', 1, 25],
    ]);
  });
});
