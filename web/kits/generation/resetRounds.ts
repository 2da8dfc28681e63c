// How often each page was reset in this window. Work a page started (a submit, an analysis, a
// short simulated run) asks at its end whether the page was reset meanwhile, and then leaves the
// emptied page alone. Kept outside the page instance: a run outlives a remount.
const rounds = new Map<string, number>();

export function startOver(page: string): void {
  rounds.set(page, (rounds.get(page) ?? 0) + 1);
}

/** A check that stays true until the page's next reset. */
export function sameRound(page: string): () => boolean {
  const at = rounds.get(page) ?? 0;
  return () => (rounds.get(page) ?? 0) === at;
}
