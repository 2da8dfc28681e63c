// The one way a points figure is written: thousands grouped with ",", at most two decimals,
// so the header, the home page and the account pages show 1,000,000 alike.

const FORMAT = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

export function formatPoints(value: unknown): string {
  const n = typeof value === 'number' ? value : Number(value);
  return FORMAT.format(Number.isFinite(n) ? n || 0 : 0);
}

/** The same form for the kit's statistic cards. */
export const pointsFormatter = (value: number | string | undefined) => formatPoints(value);
