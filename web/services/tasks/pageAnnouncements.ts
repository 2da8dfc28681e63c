// Tasks whose end the page that started them tells the seller itself (an editor that shows and
// saves its own result), so the app-wide completion notices stay silent about them.
import type { RunningTaskId } from '../cloud/taskTypes';

const announced = new Set<string>();

export function announcedByPage(id: RunningTaskId): void {
  announced.add(String(id));
}

export function isAnnouncedByPage(id: RunningTaskId): boolean {
  return announced.has(String(id));
}
