// Sorting of the announcement table: the same header flips the direction, another starts descending.
import { LEVELS, type Announcement } from '../../shell/layout/notices';

export interface SortState {
  column: 'id' | 'type' | 'level' | 'createdAt';
  direction: 'asc' | 'desc';
}

const time = (a: Announcement) => {
  const t = a.createdAt ? new Date(a.createdAt).getTime() : NaN;
  return Number.isNaN(t) ? 0 : t;
};

export function sortAnnouncements(list: Announcement[], sort: SortState): Announcement[] {
  const key = (a: Announcement): number | string => {
    switch (sort.column) {
      case 'id':
        return typeof a.id === 'number' ? a.id : Number(a.id) || 0;
      case 'type':
        return a.type ?? '';
      case 'level':
        return LEVELS[a.level]?.label ?? a.level ?? '';
      default:
        return time(a);
    }
  };
  const sign = sort.direction === 'asc' ? 1 : -1;
  return [...list].sort((a, b) => {
    const x = key(a);
    const y = key(b);
    const c = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y), 'zh-CN');
    return c * sign;
  });
}

export function nextSort(current: SortState, column: SortState['column']): SortState {
  return current.column === column ? { column, direction: current.direction === 'asc' ? 'desc' : 'asc' } : { column, direction: 'desc' };
}
