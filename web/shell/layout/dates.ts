// Date forms shared by the header, the notices and the account pages. Chinese dates are the
// zh-CN locale forms, so every page writes the same date the same way.

/** A date from an ISO text, a millisecond count or a Date; null when it is not a valid time. */
export function toDate(value: unknown): Date | null {
  if (value == null || value === '') return null;
  const d = value instanceof Date ? new Date(value.getTime()) : new Date(value as string | number);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** The same day of the month `months` later, clamped to that month's last day (31 Jan + 1 → 28/29 Feb). */
export function addMonths(date: Date, months: number): Date {
  const day = date.getDate();
  const target = new Date(date.getTime());
  target.setDate(1);
  target.setMonth(target.getMonth() + months);
  const last = new Date(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  target.setDate(Math.min(day, last));
  return target;
}

/** "2024/2/29" */
export function chineseDate(date: Date): string {
  return date.toLocaleDateString('zh-CN');
}

/** "2024/02/29 14:05:09": the full date and time of a record. */
export function chineseDateTime(date: Date): string {
  return date.toLocaleString('zh-CN', {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hour12: false,
  });
}

/** "02/29 14:05": month, day, hour and minute with two digits each. */
export function chineseShortDateTime(date: Date): string {
  return date.toLocaleString('zh-CN', { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hour12: false });
}

/** Age of a notice: "刚刚", "n 分钟前", "n 小时前", else the short date and time. */
export function formatAge(value: unknown, now: number = Date.now()): string {
  const d = toDate(value);
  if (!d) return '';
  const seconds = Math.floor((now - d.getTime()) / 1000);
  if (seconds < 60) return '刚刚';
  if (seconds < 3600) return Math.floor(seconds / 60) + ' 分钟前';
  if (seconds < 86400) return Math.floor(seconds / 3600) + ' 小时前';
  return chineseShortDateTime(d);
}

const pad = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD" in local time. */
export function isoDay(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** "YYYY-MM-DD HH:mm" (or with seconds) in local time. */
export function isoMinute(date: Date, withSeconds = false): string {
  const time = `${pad(date.getHours())}:${pad(date.getMinutes())}` + (withSeconds ? `:${pad(date.getSeconds())}` : '');
  return `${isoDay(date)} ${time}`;
}

/** "MM-DD" */
export function monthDay(date: Date): string {
  return `${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** "MM-DD HH:mm" */
export function monthDayMinute(date: Date): string {
  return `${monthDay(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** "02/29 14:05:09": month to second, two digits each. */
export function chineseMonthToSecond(date: Date): string {
  return date.toLocaleString('zh-CN', {
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hour12: false,
  });
}
