// The generation counter and the followed task ids of a set page. One tracker lives at module
// level per page, so that every mount shares it: a newer run voids the results of an older
// one, and the resume hook leaves alone the tasks that the running generation waits for.

export interface SetRunTracker {
  /** Starts a run and answers its number. */
  start(): number;
  isCurrent(run: number): boolean;
  current(): number;
  /** Ids compare as text: 12 and "12" are one task here. */
  follow(id: number | string): void;
  unfollow(id: number | string): void;
  isFollowed(id: number | string | undefined | null): boolean;
  clearFollowed(): void;
  followedIds(): string[];
}

export function createSetRunTracker(): SetRunTracker {
  let counter = 0;
  const followed = new Set<string>();
  return {
    start: () => ++counter,
    isCurrent: (run) => run === counter,
    current: () => counter,
    follow: (id) => void followed.add(String(id)),
    unfollow: (id) => void followed.delete(String(id)),
    isFollowed: (id) => id !== undefined && id !== null && followed.has(String(id)),
    clearFollowed: () => followed.clear(),
    followedIds: () => [...followed],
  };
}

/** One promise chain: each job starts after the previous one settled, whatever its outcome. */
export function createSerialQueue() {
  let tail: Promise<unknown> = Promise.resolve();
  return function enqueue<T>(job: () => Promise<T>): Promise<T> {
    const run = tail.then(job, job);
    tail = run.catch(() => undefined);
    return run;
  };
}
