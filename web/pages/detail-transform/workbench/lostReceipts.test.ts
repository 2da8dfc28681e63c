import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { TRANSFORM_MODE_CONFIGS } from '../modes';
import { RECONCILE_EVERY_MS, RECONCILE_FOR_MS, receiptOutcome, watchLostReceipts } from './lostReceipts';
import { reboundPages } from './reboundPages';

const task = (over: Partial<RunningTask>): RunningTask => ({ id: 1, taskNo: '', taskType: 'detail_replica', status: 'running', prompt: 'p', submittedAt: 0, ...over });
const context = (over: Record<string, unknown> = {}) => ({ groupId: 'repl-1700000000000-abc123', setTitle: '复刻-店-replica-复刻-详情页-001', positionId: 'page-2', positionLabel: '第2页 场景展示', promptMode: 'replica', ...over });

afterEach(() => vi.useRealTimers());

describe('a lost submit receipt in the task store', () => {
  it.each([
    ['renamed to the service id', [task({ id: 41, reconciledFrom: 'pending-a' })], { kind: 'found', task: { id: 41 } }],
    ['renamed from another placeholder', [task({ id: 41, reconciledFrom: 'pending-b' })], null],
    ['given up with the store message', [task({ id: 'pending-a', status: 'failed', errorMessage: '提交超时未确认' })], { kind: 'refused', error: '提交超时未确认' }],
    ['failed without a message', [task({ id: 'pending-a', status: 'failed' })], { kind: 'refused', error: '提交未成功' }],
    ['still unconfirmed', [task({ id: 'pending-a', status: 'unconfirmed' })], null],
  ])('%s', (_, tasks, want) => {
    const got = receiptOutcome(tasks, 'pending-a');
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  it('is looked for every few seconds until found, and given up after six minutes, still unconfirmed', async () => {
    vi.useFakeTimers();
    let store: RunningTask[] = [task({ id: 'pending-1', status: 'unconfirmed' }), task({ id: 'pending-2', status: 'unconfirmed' })];
    const found = vi.fn();
    const refused = vi.fn();
    const done = vi.fn();
    void watchLostReceipts(new Map([['page-1', 'pending-1'], ['page-2', 'pending-2']]), { found, refused }, () => true, () => store).then(done);

    await vi.advanceTimersByTimeAsync(RECONCILE_EVERY_MS);
    expect(found).not.toHaveBeenCalled();
    store = [task({ id: 77, reconciledFrom: 'pending-1', prompt: '第1页' }), store[1]];
    await vi.advanceTimersByTimeAsync(RECONCILE_EVERY_MS);
    expect(found).toHaveBeenCalledTimes(1);
    expect(found).toHaveBeenCalledWith('page-1', expect.objectContaining({ id: 77, prompt: '第1页' }));
    await vi.advanceTimersByTimeAsync(RECONCILE_EVERY_MS * 3);
    expect(found).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(RECONCILE_FOR_MS);
    expect(done).toHaveBeenCalled();
    expect(refused).not.toHaveBeenCalled();
  });

  it('stops looking once the page no longer wants it', async () => {
    vi.useFakeTimers();
    let wanted = true;
    const found = vi.fn();
    const done = vi.fn();
    void watchLostReceipts(new Map([['page-1', 'pending-1']]), { found, refused: vi.fn() }, () => wanted, () => [task({ id: 9, reconciledFrom: 'pending-1' })]).then(done);
    wanted = false;
    await vi.advanceTimersByTimeAsync(RECONCILE_EVERY_MS);
    expect(done).toHaveBeenCalled();
    expect(found).not.toHaveBeenCalled();
  });
});

describe('tasks taken up again when the page mounts', () => {
  const config = TRANSFORM_MODE_CONFIGS.replica;
  const page = 'detail-transform-replica';

  it('takes up running tasks and lost receipts of its own sets, and nothing else', () => {
    const tasks = [
      task({ id: 11, page, pageContext: context({ positionId: 'page-1', positionLabel: '第1页 首屏海报' }) }),
      task({ id: 'pending-x', status: 'unconfirmed', page, pageContext: context(), prompt: '第2页的提示词' }),
      task({ id: 12, page, pageContext: context({ positionId: 'page-3', positionLabel: '' }) }),
      task({ id: 13, page, pageContext: context({ positionId: 'page-4' }), shownByPage: true }),
      task({ id: 'pending-y', status: 'failed', page, pageContext: context({ positionId: 'page-5' }) }),
      task({ id: 14, page, pageContext: context({ positionId: 'page-6', groupId: '../escape' }) }),
      task({ id: 15, page }),
      task({ id: 16, page: 'detail-transform-replace', pageContext: context({ positionId: 'page-7' }) }),
      task({ id: 17, page, pageContext: context({ positionId: 'page-8' }) }),
    ];
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const got = reboundPages(config, '', (id) => id === 17, tasks);
    expect(got.map((p) => [p.positionId, p.positionLabel, p.taskId, p.unconfirmed])).toEqual([
      ['page-1', '第1页 首屏海报', 11, false],
      ['page-2', '第2页 场景展示', 'pending-x', true],
      ['page-3', '第3页', 12, false],
    ]);
    expect(got[1]).toMatchObject({ groupId: 'repl-1700000000000-abc123', title: '复刻-店-replica-复刻-详情页-001', promptMode: 'replica', prompt: '第2页的提示词' });
  });

  it('keeps the prompt mode a replace page was drawn in', () => {
    const replace = TRANSFORM_MODE_CONFIGS.replace;
    const tasks = [task({ id: 5, page: 'detail-transform-replace', pageContext: context({ groupId: 'replace-1-abcdef', promptMode: 'fast_replace' }) })];
    expect(reboundPages(replace, '一段很长的分析文字'.repeat(20), () => false, tasks)[0].promptMode).toBe('fast_replace');
  });
});
