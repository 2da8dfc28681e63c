// The service's drawing tasks for page tests, behind the fake API client: a submit (by default a POST
// with a prompt) gets the next id, and the polls of a task wait until the test finishes it. A reload ends
// the page's waiters with it, so polls asked before `reload` are never answered.
import { fakeApi, type Handler } from './fakeApi';

export interface FakeTaskService {
  submitted: Array<{ id: number; path: string; body: Record<string, unknown> }>;
  /** The task succeeds with this inline picture. */
  finish(id: number, base64: string): void;
  /** Every task submitted so far succeeds with this inline picture. */
  finishAll(base64: string): void;
  /** The task fails with the service's reason. */
  fail(id: number, reason: string): void;
  reload(): void;
}

export interface FakeTaskServiceOptions {
  /** The id of the first task submitted. */
  first?: number;
  /** What each submit charges. */
  points?: number;
  /** Which POSTs are the page's task submits; by default any with a prompt. */
  isSubmit?: (method: string, path: string, body: unknown) => boolean;
  /** The account balance the shell's poller is told with its answers. */
  balance?: number;
  /** Answers every other request. */
  other?: Handler;
}

const hasPrompt = (method: string, _path: string, body: unknown) => method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string';

/** Installs the service as the fake API's handler. */
export function fakeTaskService({ first = 500, points = 20, isSubmit = hasPrompt, balance, other = () => ({}) }: FakeTaskServiceOptions = {}): FakeTaskService {
  let next = first;
  let epoch = 0;
  const submitted: FakeTaskService['submitted'] = [];
  const answers = new Map<number, unknown>();
  const waiting: Array<{ epoch: number; id: number; answer: (v: unknown) => void }> = [];
  const settle = (id: number, answer: unknown) => {
    answers.set(id, answer);
    for (const w of waiting) if (w.id === id && w.epoch === epoch) w.answer(answer);
  };
  const finish = (id: number, base64: string) => settle(id, { task_id: id, status: 'success', base64Data: [base64] });
  fakeApi.handler = (method, path, body, params) => {
    const poll = /^\/tasks\/(\d+)\/poll$/.exec(path);
    // The shell's poller asks for every open task at once: finished ones answer, the rest run.
    if (method === 'POST' && path === '/tasks/batch-poll') {
      const ids = (body as { ids?: number[] })?.ids ?? [];
      const results = ids.map((id) => answers.get(id) ?? { task_id: id, status: 'running' });
      return balance === undefined ? { results } : { results, points_balance: balance };
    }
    if (method === 'POST' && poll) {
      const id = Number(poll[1]);
      if (answers.has(id)) return answers.get(id);
      return new Promise((answer) => waiting.push({ epoch, id, answer }));
    }
    if (isSubmit(method, path, body)) {
      const id = next++;
      submitted.push({ id, path, body: body as Record<string, unknown> });
      return { task_id: id, points_consumed: points };
    }
    return other(method, path, body, params);
  };
  return {
    submitted,
    finish,
    finishAll(base64) {
      for (const { id } of submitted) finish(id, base64);
    },
    fail(id, reason) {
      settle(id, { task_id: id, status: 'failed', errorMessage: reason });
    },
    reload() {
      epoch += 1;
    },
  };
}
