// Reading a storyboard answer cut off midway against parsing the same answer completed:
// parseLooseJson of a 60 KB answer broken off inside its shot list (it scans, finds no balanced
// object and repairs the cut) against JSON.parse of the whole answer. The ratio is printed.
import { afterAll, bench, describe } from 'vitest';
import { parseLooseJson } from '../pages/video/studio/looseJson';

function shot(i: number) {
  return {
    shot_id: `shot_${String(i).padStart(2, '0')}`,
    shot_index: i,
    shot_title: `第${i}镜：手部拿起商品展示细节`,
    duration: 10,
    static_prompt: '明亮木质桌面上，商品处于操作前的初始状态，正面45度完整居中，柔和电商光，背景干净，{不是结构的花括号}',
    motion_prompt: '0-3s 镜头缓慢推近，展示商品完整外观，3-7s 手指按下部件出现清晰反馈，7-10s 拉回中景完成使用',
    tts_text: '先看它操作前的样子，结构一目了然。轻轻一按，反馈立刻看得见。',
    frame_contract: {
      start_state: '商品静置',
      beats: [
        { start_second: 0, end_second: 5, from_state: '商品静置', to_state: '手部就位' },
        { start_second: 5, end_second: 10, from_state: '手部就位', to_state: '使用完成' },
      ],
      end_state: '使用完成',
    },
  };
}

const shots = [];
let complete = '';
for (let i = 1; complete.length < 60_000; i++) {
  shots.push(shot(i));
  complete = JSON.stringify({ productFacts: { productName: '保温杯' }, directions: [{ direction_id: 'product_demo', storyboard_sets: [{ set_id: 'A', shots }] }] });
}
// Cut right after a shot closed, as an answer stopped by its length limit is.
const cutAt = complete.lastIndexOf('},{"shot_id"') + 1;
const truncated = complete.slice(0, cutAt);

const timing = { loose: 0, loseRuns: 0, plain: 0, plainRuns: 0 };

afterAll(() => {
  const loose = timing.loose / Math.max(1, timing.loseRuns);
  const plain = timing.plain / Math.max(1, timing.plainRuns);
  console.log(
    `[bench] storyboard answer ${(complete.length / 1024).toFixed(0)} KB, cut at ${(cutAt / 1024).toFixed(0)} KB: ` +
      `parseLooseJson ${loose.toFixed(2)} ms, JSON.parse of the whole ${plain.toFixed(2)} ms, ratio ${(loose / plain).toFixed(1)}×`,
  );
});

describe('storyboard answer of 60 KB', () => {
  bench(
    'JSON.parse of the completed answer (baseline)',
    () => {
      const t0 = performance.now();
      JSON.parse(complete);
      timing.plain += performance.now() - t0;
      timing.plainRuns++;
    },
    { iterations: 200, warmupIterations: 20, time: 0 },
  );
  bench(
    'parseLooseJson of the answer cut inside its shot list',
    () => {
      const t0 = performance.now();
      const out = parseLooseJson(truncated) as { directions: Array<{ storyboard_sets: Array<{ shots: unknown[] }> }> };
      timing.loose += performance.now() - t0;
      timing.loseRuns++;
      if (out.directions[0].storyboard_sets[0].shots.length !== shots.length - 1) throw new Error('the cut answer lost shots');
    },
    { iterations: 200, warmupIterations: 20, time: 0 },
  );
});
