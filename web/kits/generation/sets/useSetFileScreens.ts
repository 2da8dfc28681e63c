// A set page shown again from its open regenerations alone (the set's first pass was made in an
// earlier sitting and loaded since): the set's other positions come from its set file.
import { useEffect } from 'react';
import { toast } from '../toast';
import { loadSetFromManifest, slotsOfLoadedSet, withSetFileScreens } from './loadSet';
import { onlyRegenerationsOf } from './runShownAgain';
import type { LayoutSlot } from './setState';

export interface SetFileScreensHost<T extends LayoutSlot> {
  rootPath: string;
  /** The page's set folder ("zhutu-haibao"). */
  folder: string;
  pollPage: string;
  state: {
    sessionRef: { current: { taskGroupId: string; tasks: T[] } };
    patchSession: (patch: { tasks: T[] }) => void;
    persist: () => void;
  };
}

export function useSetFileScreens<T extends LayoutSlot>({ rootPath, folder, pollPage, state }: SetFileScreensHost<T>): void {
  useEffect(() => {
    const gid = state.sessionRef.current.taskGroupId;
    if (!rootPath || !gid || !onlyRegenerationsOf(pollPage, gid)) return;
    loadSetFromManifest({ root: rootPath, folder, groupId: gid })
      .then((loaded) => {
        if (!loaded || state.sessionRef.current.taskGroupId !== gid) return;
        state.patchSession({ tasks: withSetFileScreens(state.sessionRef.current.tasks, slotsOfLoadedSet(loaded) as T[]) });
        state.persist();
      })
      .catch((e: Error) => toast('error', '读取套图文件失败：' + (e?.message || '未知错误')));
  }, [rootPath]); // eslint-disable-line react-hooks/exhaustive-deps
}
