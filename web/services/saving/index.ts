// Saving paid results: one saver for every page.
//
// A page never saves a result itself. It submits with a save plan, the saver writes the files:
//
//   submitTask({ ..., savePlan })           // or submitAll(items, (i) => ({ ..., savePlan }))
//     The plan (SavePlan, see savePlan.ts) says what the result becomes: 'picture' into a gallery
//     category, 'setMember' of an image set (picture, then its slot in the set file), 'videoMember'
//     (keyframe, clip, narration, music, film recorded in the video manifest), 'audio' on its own,
//     'report' (analysis Markdown), 'file' (the result as it came, under a name of the click),
//     'inpaint' (the result blended into the submitted picture outside the mask, beside its
//     source, and a set member's entry), 'worksCopy'. It holds the shop root, the name parts, the set or
//     manifest and slot, and the PNG text and set header as they stand at the click (the model by
//     its name, never its id). submitTask keeps a plain copy on the task record in the store,
//     which outlives reloads and restarts; a batch gives each of its tasks the plan, pages counting on.
//
//   startResultSaver(): () => void          // the shell starts it once (AppLayout); answers the stop
//     It carries out each finished task's plan once: a claim on the record before writing, one save
//     per task at a time, each written file recorded at once so a retry writes only what is missing.
//     A failure keeps the result pending with its reason; it is tried again on every poller cycle,
//     at the next start and on retryPendingSaves() (the header notice's "重试"). Nothing is
//     submitted again, so nothing is paid twice.
//     Set files are written here alone: writeRunEntries(...) puts a run's positions in at the click
//     (queued, or failed when refused), a member's entry goes through the set file's own queue,
//     and `set.failedEntry` marks a member whose task failed; `set.header` makes the
//     file when it is new, and `set.keepHeader` (a regenerated screen, an inpainted card) keeps the
//     header the file has; `set.positionOrder` keeps the slots in screen order.
//     A page's own change of a set file goes through the same queue: writeSetEntry(...) (one
//     member's entry, `keepHeader` for a later member), replaceSetFile(...) (a set saved to the
//     works anew), removeSetEntry(...) (a deleted screen, a member the gallery takes out). The
//     gallery moves a set's file with moveSetFile(...), clears a video member with
//     clearVideoSetMember(...) and deletes the file last with deleteSetFile(...), each in the
//     file's queue. The studio makes a new video set with createVideoSet(...) and the half-finished
//     panel deletes one with deleteVideoSet(...), its manifest written and deleted in its queue. Each of the page writes rejects with a SetFileFailure
//     whose text ("写入套图文件失败：…") the page shows. writeVideoMember(...) records in a video
//     set what the studio made itself (a composed film, a mixed clip, a dropped keyframe or clip).
//     Numbered members (`name.numbered`): "<title>-<part>-NNN", counted across the group's tasks in
//     the order their results arrive; a task keeps its numbers through retries and reloads.
//
// What pages read (show saved results, also when opened anew):
//   useResultSave(taskId) / resultSaveOf(taskId) -> { state: 'waiting'|'saving'|'saved'|'pending', paths, reason }
//   settledSave(taskId): Promise<ResultSave>   // once saved or pending
//   savedEventually(taskId): Promise<ResultSave> // once saved, after any number of retries
//   onResultSaved(listener)                   // each saved task, as it is saved
//   usePendingNotice() / pendingSavesOf(tasks) // "N 个已付费结果待保存：<reason>"
//   <UnsavedMark text="未保存：<reason>" />      // a page's mark on a result not saved yet, with "重试"
//   onWorksListed(listener)                   // each works-list entry a picture plan's `worksList` made
export type { AudioPlan, FilePlan, InpaintPlan, NameParts, PicturePlan, ReportPlan, SaveKind, SavePlan, SetMemberPlan, SetTarget, VideoMemberPlan, WorksCopy, WorksCopyPlan, WorksListPlan } from './savePlan';
export { modelTextOf } from './savePlan';
export type { SaveRecord, SaveState } from './saveRecord';
export { savedFilesOf } from './saveRecord';
export { onResultSaved, retryPendingSaves, savesSettled, startResultSaver } from './resultSaver';
export {
  pendingNoticeText,
  pendingSavesOf,
  recordedOutcome,
  recordedPosition,
  resultSaveOf,
  saveOf,
  savedEventually,
  settledSave,
  useResultSave,
  usePendingNotice,
  type PendingSaves,
  type RecordedOutcome,
  type RecordedPosition,
  type ResultSave,
} from './resultSaves';
export { UnsavedMark } from './UnsavedMark';
export { onWorksListed, type WorksListOutcome } from './worksList';
export {
  SetFileFailure,
  createVideoSet,
  deleteVideoSet,
  clearVideoSetMember,
  deleteSetFile,
  moveSetFile,
  removeSetEntry,
  replaceSetFile,
  writeRunEntries,
  writeSetEntry,
  writeVideoFailure,
  writeVideoMember,
  type RunEntries,
  type SetEntryWrite,
  type SetFileRef,
} from './setFiles';
