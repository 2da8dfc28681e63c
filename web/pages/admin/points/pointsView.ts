// What the points administration panels share: how an account is named and how a time is shown.
import { isoMinute, toDate } from '../../../shell/layout/dates';
import type { PointAccount } from '../pointsAdmin';

export const nameOf = (a: PointAccount) => a.nickname || a.username || String(a.userId);

export const fullTime = (v: unknown) => {
  const d = toDate(v);
  return d ? isoMinute(d, true) : '-';
};
