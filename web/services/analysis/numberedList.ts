// One reader for list texts that models and sellers write: "1、轻薄；2、静音" or one item a
// line. A list number is removed from each line or semicolon segment before the segment is
// split further, or "2、静音" would split into an item "2". Values that merely begin with
// digits ("24H水润", "3C数码", "7天无理由") stay whole.

const SEGMENTS = /[；;\r\n]+/;
const LEADING_NUMBER = /^\s*\d+(?:\.(?!\d)|、)\s*/;

/** Items of a text: segments at line breaks and semicolons, numbers removed, then split at `items`. */
export function readNumberedList(text: string, items: RegExp): string[] {
  const out: string[] = [];
  for (const segment of text.split(SEGMENTS)) {
    for (const piece of segment.replace(LEADING_NUMBER, '').split(items)) {
      const item = piece.replace(LEADING_NUMBER, '').trim();
      if (item && !/^\d+$/.test(item)) out.push(item);
    }
  }
  return out;
}
