import { describe, expect, it } from 'vitest';
import { audioStateText } from './audio';
import { initialStudioState } from './port';
import type { StudioState, WorkRow } from './types';

const row = (patch: Partial<WorkRow>): WorkRow => ({ id: 'tts-7', label: '口播｜产品演示', status: 'TTS已提交，等待音频生成', outputKind: 'internal', taskId: 7, role: 'narration', directionId: 'product_demo', ...patch });

function state(tasks: WorkRow[], saved = false): StudioState {
  const s = initialStudioState();
  return { ...s, tasks, directions: s.directions.map((d) => (d.id === 'product_demo' && saved ? { ...d, audioLocalPath: '/s/n.mp3' } : d)) };
}

describe('narration state on the studio', () => {
  it.each([
    ['never asked for', [], undefined, false, ''],
    ['saved earlier', [], undefined, true, '口播：已保存'],
    ['submitted, waiting its turn', [row({})], 'pending', false, '口播：已提交，排队中'],
    ['rendering', [row({})], 'running', false, '口播：生成中'],
    ['done, being saved', [row({ status: '下载并保存口播音频...' })], 'success', false, '口播：保存中'],
    ['save refused for now', [row({ status: '未保存：磁盘已满', error: '磁盘已满' })], 'success', false, '口播：未保存：磁盘已满'],
    ['failed, even with an older saved one', [row({ status: 'TTS生成失败', error: '文本含敏感词' })], 'failed', true, '口播：失败（文本含敏感词）'],
    ['another direction\'s row', [row({ directionId: 'other' })], 'running', true, '口播：已保存'],
  ])('%s', (_name, tasks, status, saved, want) => {
    expect(audioStateText(state(tasks as WorkRow[], saved), 'narration', () => status)).toBe(want);
  });

  it('the newest run of a role counts, music apart from narration', () => {
    const tasks = [row({ id: 'bgm-9', taskId: 9, role: 'music', label: 'BGM｜产品演示' }), row({ status: 'TTS生成失败', error: '超时' })];
    const status = (id: number | string) => (id === 9 ? 'running' : 'failed');
    expect(audioStateText(state(tasks), 'music', status)).toBe('背景音乐：生成中');
    expect(audioStateText(state(tasks), 'narration', status)).toBe('口播：失败（超时）');
  });
});
