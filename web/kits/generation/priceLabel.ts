// The one place a paid action's price becomes text, so that every button and menu item shows it
// the same way: "<label>（N 珀币）", with "?" while the price is not known (or cannot be computed).
// The few buttons whose wording places the price differently take the price's text from here too.

/** A price in points as shown in a label: "?" until it is known. */
export const costText = (n: number) => (n > 0 ? String(n) : '?');

/** An estimate as the pricing hooks give it; one that failed has no number to show. */
export interface ShownPrice {
  total: number;
  error?: string;
}

const pointsOf = (cost: number | ShownPrice) => (typeof cost === 'number' ? cost : cost.error ? 0 : cost.total);

/** A sum that is known to be 0 (nothing chosen that costs) says so; anything else as pointsText. */
const sumText = (cost: ShownPrice) => (!cost.error && cost.total === 0 ? '0 珀币' : pointsText(cost));

/** "N 珀币", "? 珀币" while unknown: the price as a label words it. */
export const pointsText = (cost: number | ShownPrice) => `${costText(pointsOf(cost))} 珀币`;

/** "<label>（N 珀币）": a failed estimate shows "?" rather than a number the click would not charge. */
export const priceLabel = (label: string, cost: number | ShownPrice) => `${label}（${pointsText(cost)}）`;

/** "<label>（N 珀币）" of a sum over chosen items, where a sum of 0 shows "0". */
export const sumPriceLabel = (label: string, cost: ShownPrice) => `${label}（${sumText(cost)}）`;

/** "<label> (N珀币)": the drawing pages' short form. */
export const compactPriceLabel = (label: string, cost: number | ShownPrice) => `${label} (${costText(pointsOf(cost))}珀币)`;
