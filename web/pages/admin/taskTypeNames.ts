// How the administration pages name a task type, and the entry keys of the function routes.
import { SWITCHED_FEATURES } from '../../shell/routeTable';
import { TASK_LABELS, TASK_TYPE_NOTES } from '../../services/tasks/costEstimator';
import { GROUP_LABELS, LOCATION_WEIGHTS, commandRegistry, type CommandEntry } from './commandRegistry';

/** The function routes that carry an entry key: route, key and menu label. */
export function entryRoutes(): Array<{ route: string; key: string; label: string }> {
  return SWITCHED_FEATURES.map((f) => ({ route: f.path, key: f.entry!, label: f.menu?.label ?? f.entry! }));
}

/** Label of the function route whose entry key is `key`. */
export function entryLabel(key: string | undefined): string | undefined {
  if (!key) return undefined;
  return entryRoutes().find((e) => e.key === key)?.label;
}

const functionLabel = (entry: CommandEntry) => entryLabel(entry.taskType) ?? entry.label;

function commandName(entry: CommandEntry): string {
  const parent = entry.parent ? commandRegistry.find((e) => e.commandId === entry.parent) : undefined;
  let context: string;
  if (parent) context = entryLabel(parent.taskType) ?? parent.label;
  else if (entry.location === 'workflow') context = functionLabel(entry);
  else context = GROUP_LABELS[entry.group] ?? entry.group;
  const command = entry.location === 'workflow' ? functionLabel(entry) : entry.label;
  return context === command ? command : context + '|' + command;
}

/** The name a task type is shown with on the administration pages. */
export function taskTypeDisplayName(taskId: string, storedName?: string): string {
  const note = TASK_TYPE_NOTES[taskId];
  const withNote = (text: string) => (note ? text + '（' + note + '）' : text);
  if (TASK_LABELS[taskId]) return withNote(TASK_LABELS[taskId]);
  const byRoute = entryLabel(taskId);
  if (byRoute) return withNote(byRoute);
  const commands = commandRegistry
    .filter((e) => e.taskType === taskId)
    .sort((a, b) => LOCATION_WEIGHTS[b.location] - LOCATION_WEIGHTS[a.location]);
  if (commands.length) {
    const names = [...new Set(commands.map(commandName))];
    return withNote(names.join(' / '));
  }
  return withNote(storedName || taskId);
}
