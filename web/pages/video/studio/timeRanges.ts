// Seconds and time ranges inside prompts ("0-3s", "2~5秒"): reading a shot's length, and
// moving or stretching the ranges when shots are merged or fitted to a new length.

/** A finite positive number as is; else the digits and dots of the text when positive; else the fallback. */
export function parsePositiveSeconds(value: unknown, fallback = 6): number {
  if (typeof value === 'number' && Number.isFinite(value) && value > 0) return value;
  const rest = Number(String(value ?? '').replace(/[^\d.]/g, ''));
  return Number.isFinite(rest) && rest > 0 ? rest : fallback;
}

/** number, blanks, one of ~ ～ -, number, then 秒 or s. */
const TIME_RANGE = /(\d+(?:\.\d+)?)(\s*[~～-]\s*)(\d+(?:\.\d+)?)(\s*)(秒|s)/g;

const round1 = (n: number) => Math.round(n * 10) / 10;
const fmt = (n: number) => String(round1(n));

/** Adds the offset to both ends of every time range. */
export function shiftTimeRanges(text: string, offset: number): string {
  if (!offset) return text;
  return String(text ?? '').replace(TIME_RANGE, (_m, a: string, sep: string, b: string, sp: string, unit: string) =>
    `${fmt(Number(a) + offset)}${sep}${fmt(Number(b) + offset)}${sp}${unit}`,
  );
}

/** The largest end of the text's time ranges, 0 without any. */
export function largestRangeEnd(text: string): number {
  let max = 0;
  for (const m of String(text ?? '').matchAll(TIME_RANGE)) max = Math.max(max, Number(m[3]));
  return max;
}

/** When the ranges run past `length`, stretches them all by length / largest end (one decimal). */
export function scaleTimeRanges(text: string, length: number): string {
  const end = largestRangeEnd(text);
  if (!(length > 0) || end <= length) return String(text ?? '');
  const factor = length / end;
  return String(text ?? '').replace(TIME_RANGE, (_m, a: string, sep: string, b: string, sp: string, unit: string) =>
    `${fmt(Number(a) * factor)}${sep}${fmt(Number(b) * factor)}${sp}${unit}`,
  );
}
