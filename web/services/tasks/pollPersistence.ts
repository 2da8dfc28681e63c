// Groups of polled task ids remembered across reloads.
const KEY = 'qz_active_poll_groups';

export interface PollGroup {
  id: string;
  page: string;
  taskIds: Array<number | string>;
  context: Record<string, unknown>;
  submittedAt: number;
}

function read(): PollGroup[] {
  try {
    const v = JSON.parse(localStorage.getItem(KEY) || '[]');
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

const write = (list: PollGroup[]) => localStorage.setItem(KEY, JSON.stringify(list));

export function registerPollGroup(page: string, taskIds: Array<number | string>, context: Record<string, unknown> = {}): string {
  const id = `${page}-${Date.now()}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`;
  write([...read(), { id, page, taskIds, context, submittedAt: Date.now() }]);
  return id;
}

export const getPollGroupsByPage = (page: string): PollGroup[] => read().filter((g) => g.page === page);

export function clearPollGroup(groupId: string): void {
  write(read().filter((g) => g.id !== groupId));
}
