// Announcements as the notification centre reads them, and the two id lists it keeps.

export interface Announcement {
  id: number | string;
  title: string;
  content: string;
  type: 'public' | 'admin_alert' | string;
  level: 'info' | 'warning' | 'error' | string;
  active?: boolean;
  createdAt?: string;
}

export const SEEN_KEY = 'qz_seen_announcements';
export const POPPED_KEY = 'qz_popped_announcements';
export const ANNOUNCEMENT_CHANGED_EVENT = 'qzp-announcement-changed';

export const LEVELS: Record<string, { color: string; label: string }> = {
  info: { color: '#1677ff', label: '信息' },
  warning: { color: '#faad14', label: '提醒' },
  error: { color: '#ff4d4f', label: '紧急' },
};

export const levelOf = (level: string | undefined) => LEVELS[level ?? ''] ?? LEVELS.info;

export function readIdList(key: string): Array<number | string> {
  try {
    const parsed = JSON.parse(localStorage.getItem(key) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((v) => typeof v === 'number' || typeof v === 'string') : [];
  } catch {
    return [];
  }
}

/** Adds ids to a stored list (no duplicates) and answers the new list. */
export function addIds(key: string, ids: Array<number | string>): Array<number | string> {
  const list = readIdList(key);
  let changed = false;
  for (const id of ids) {
    if (!list.includes(id)) {
      list.push(id);
      changed = true;
    }
  }
  if (changed) {
    try {
      localStorage.setItem(key, JSON.stringify(list));
    } catch {
      /* storage full: the list holds in memory until the next start */
    }
  }
  return list;
}

const time = (a: Announcement) => {
  const t = a.createdAt ? new Date(a.createdAt).getTime() : NaN;
  return Number.isNaN(t) ? 0 : t;
};

/** Public announcements plus, for administrators, the alerts; newest first. */
export function combineNotices(publicList: Announcement[], alerts: Announcement[], isAdmin: boolean): Announcement[] {
  const all = [...publicList, ...(isAdmin ? alerts : [])];
  return all.sort((a, b) => time(b) - time(a));
}

/** The announcement to pop up: the first public one neither seen nor popped. */
export function nextPopup(
  combined: Announcement[],
  seen: Array<number | string>,
  popped: Array<number | string>,
): Announcement | undefined {
  return combined.find((a) => a.type !== 'admin_alert' && !seen.includes(a.id) && !popped.includes(a.id));
}
