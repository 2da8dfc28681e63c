// The batch sizes of the main-image page: the ratios offered for a run of several sizes.

export const MULTI_SIZE_CHOICES = ['1:1', '3:4', '4:3', '16:9', '9:16'];

/** The list after one box is ticked or cleared: offered ratios in their offered order, then any
 *  other ratio already in the list (the current size's ratio, added when the switch turned on). */
export function toggleRatio(list: readonly string[], ratio: string, on: boolean): string[] {
  const offered = MULTI_SIZE_CHOICES.filter((r) => (r === ratio ? on : list.includes(r)));
  const others = list.filter((r) => !MULTI_SIZE_CHOICES.includes(r) && (r !== ratio || on));
  return [...offered, ...others];
}
