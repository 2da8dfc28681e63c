// Saving a shown set to the works: which slots go, and the task context each one is saved with.
import { toast } from '../toast';
import { OTHER_FOLDER_TEXT } from './failureText';
import type { SetTaskContext } from './setRun';
import { currentVersionOf, type ResultSlot } from './types';

/** The finished slots to save; null, after saying why, when there is nothing to save or nowhere to. */
export function savedSlotsToSave<T extends ResultSlot>(viewOnly: boolean, root: string, tasks: T[]): T[] | null {
  const refuse = (kind: 'warning' | 'error', text: string) => (toast(kind, text), null);
  if (viewOnly) return refuse('warning', OTHER_FOLDER_TEXT);
  if (!root) return refuse('error', '请先选择项目目录');
  const successes = tasks.filter((t) => t.status === 'success');
  return successes.length > 0 ? successes : refuse('error', '没有可保存的生成结果');
}

/** The context of the `index`-th saved slot: numbered in saving order, with its current prompt. */
export function worksSlotContext(groupId: string, title: string, slot: ResultSlot, index: number): SetTaskContext {
  const v = currentVersionOf(slot) ?? slot.versions[0];
  return { groupId, positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: index + 1, setTitle: title, prompt: v?.prompt ?? slot.prompt ?? '' };
}
