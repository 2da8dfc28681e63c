// The one form of a paid action's label, so that every button and menu item shows its price the
// same way: "<label>（N 珀币）", with "?" while the price is not known (or cannot be computed).

/** A price in points as shown in a label: "?" until it is known. */
export const costText = (n: number) => (n > 0 ? String(n) : '?');

/** An estimate as the pricing hooks give it; one that failed has no number to show. */
export interface ShownPrice {
  total: number;
  error?: string;
}

const pointsOf = (cost: number | ShownPrice) => (typeof cost === 'number' ? cost : cost.error ? 0 : cost.total);

/** "<label>（N 珀币）": a failed estimate shows "?" rather than a number the click would not charge. */
export const priceLabel = (label: string, cost: number | ShownPrice) => `${label}（${costText(pointsOf(cost))} 珀币）`;
