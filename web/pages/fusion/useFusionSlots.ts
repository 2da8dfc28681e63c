// The result slots of the page: "生成智能融图" plans one slot per drawing and submits them as one
// set, each slot's task is followed until its picture is saved into the gallery and the set's
// manifest, a slot can be drawn again (also with an edited prompt), and "保存到作品库" saves
// what is not saved yet.
import { App as AntApp } from 'antd';
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '../../shell/store';
import { submitTask } from '../../services/tasks/submitTask';
import { submitAll } from '../../services/tasks/submitAll';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { leavePage, saveLeftTasks } from '../../services/tasks/pageTasks';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { sameRound } from '../generation/resetRounds';
import { useOneRun } from '../generation/useOneRun';
import { upsertFusionSetManifest } from './fusionSetManifest';
import { FALLBACK_SAVE_ROOT, FUSION_GALLERY_DIR, FUSION_PAGE, modeLabel, type FusionSlot } from './fusionState';
import {
  fusionInputsOf,
  fusionPromptOf,
  fusionSubmission,
  fusionTaskOf,
  newFusionGroupId,
  planSlots,
  resultImageOf,
  saveFusionImage,
  saveFusionResult,
  saveLeftFusionTask,
  savedSlotEntry,
  setRecord,
  setTitleFor,
  slotCount,
  slotSeq,
} from './fusionRun';
import type { FusionMemory } from './useFusionMemory';
import { rejectionText } from '../../services/rejectionText';

interface RunContext {
  groupId: string;
  title: string;
  record: Record<string, unknown>;
  saveRoot: string;
}

export function useFusionSlots(page: FusionMemory, drawingModel: string) {
  const { message } = AntApp.useApp();
  const { products, backgrounds, params, work } = page;
  const slots = useStore((s) => s.productFusionState.tasks as FusionSlot[]);
  const setSlots = useStore((s) => s.setProductFusionTasks);
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const runs = useRef(new Map<string, RunContext>());
  const generateRun = useOneRun(FUSION_PAGE, 'generate');
  const regenerateRun = useOneRun(FUSION_PAGE, 'regenerate');
  const slotsRef = useRef(slots);
  slotsRef.current = slots;
  const inputs = () => fusionInputsOf(page, drawingModel);
  const { bind } = useGlobalTaskSync();

  const patchSlot = useCallback(
    (positionId: string, patch: (s: FusionSlot) => Partial<FusionSlot>) => setSlots((cur: FusionSlot[]) => cur.map((s) => (s.positionId === positionId ? { ...s, ...patch(s) } : s))),
    [setSlots],
  );
  const manifest = (slot: FusionSlot, fields: Record<string, unknown>) => {
    if (!slot.groupId) return;
    const run = runs.current.get(slot.groupId);
    const root = run?.saveRoot || useStore.getState().currentProject?.rootPath;
    if (!root) return;
    upsertFusionSetManifest(root, FUSION_GALLERY_DIR, slot.groupId, { positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: slotSeq(slot.positionId), setTitle: slot.setTitle, ...fields }, run?.record ?? null).catch((e) =>
      console.warn('[融合] 更新套图槽位失败:', e),
    );
  };

  const saveContext = (slot: Pick<FusionSlot, 'groupId'>, prompt: string) => {
    const run = slot.groupId ? runs.current.get(slot.groupId) : undefined;
    return { root: run?.saveRoot || useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT, storeName, prompt, model: drawingModel, params };
  };

  const onSlotSuccess = useRef<(positionId: string, task: RunningTask) => Promise<void>>(async () => {});
  onSlotSuccess.current = async (positionId, task) => {
    const slot = slotsRef.current.find((s) => s.positionId === positionId);
    if (!slot || String(slot.taskId) !== String(task.id)) return;
    if (slot.status === 'success' && slot.versions.length && slot.versions[slot.versions.length - 1].localPath && slot.versions[slot.versions.length - 1].prompt === slot.prompt) return;
    if (!resultImageOf(task)) return void patchSlot(positionId, () => ({ status: 'failed', error: '无结果' }));
    const { displayUrl, localPath } = await saveFusionResult(task, saveContext(slot, slot.prompt));
    patchSlot(positionId, (s) => ({
      status: 'success',
      error: undefined,
      versions: [...s.versions, { url: displayUrl, localPath: localPath || undefined, prompt: s.prompt }],
      currentVersion: s.versions.length,
    }));
    if (localPath) manifest(slot, savedSlotEntry(task.id, localPath));
  };
  // Results of slots a reset took off the screen are saved into their sets all the same.
  useEffect(() => saveLeftTasks(FUSION_PAGE, saveLeftFusionTask), []);

  const bound = useRef(new Set<string>());
  useEffect(() => {
    for (const s of slots) {
      if ((s.status !== 'queued' && s.status !== 'running') || s.taskId === undefined) continue;
      const key = `${s.positionId}|${s.taskId}`;
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      markSavedByPage(s.taskId);
      bind(s.taskId, {
        taskType: 'product_fusion',
        taskNo: `FUS-${s.taskId}`,
        prompt: s.prompt,
        onSuccess: (t) => void onSlotSuccess.current(s.positionId, t),
        onFail: (t) => patchSlot(s.positionId, () => ({ status: 'failed', error: t.errorMessage || '生成失败' })),
      });
    }
  }, [slots, bind, patchSlot]);

  // --- generation --------------------------------------------------------------------------
  const submitGeneration = async () => {
    if (products.length === 0) return void message.warning('请先上传商品图片');
    if (!work.analysisResult && !work.structuredData) return void message.warning('请先执行商品融合分析');
    if (params.mode !== 'pure_ai' && backgrounds.length === 0) return void message.warning(`模式「${modeLabel(params.mode)}」需要至少 1 张背景图,或切换到「纯AI场景」`);
    const stillShown = sameRound(FUSION_PAGE);
    const groupId = newFusionGroupId();
    leavePage(openTaskIds(slotsRef.current));
    setSlots([]);
    const i = inputs();
    const prompt = fusionPromptOf(i);
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const title = await setTitleFor(root || null, storeName, i.analysisText, params.mode);
    const planned = planSlots(params.mode, slotCount(params.mode, backgrounds.length, params.quantity), groupId, title, prompt);
    const record = setRecord({ groupId, title, storeName, params, drawingModel, products: products.length, backgrounds: backgrounds.length, controls: work.fusionControls });
    runs.current.set(groupId, { groupId, title, record, saveRoot: root || FALLBACK_SAVE_ROOT });
    const outcome = await submitAll(planned, (slot) => fusionTaskOf(fusionSubmission(i, slot, prompt), { ...slot, imageSeq: slotSeq(slot.positionId) }, saveContext(slot, prompt)));
    const ids = new Map(outcome.accepted.map((a) => [a.item.positionId, a.taskId]));
    for (const id of ids.values()) markSavedByPage(id);
    const reasons = new Map(outcome.refused.map((r) => [r.item.positionId, r.reason]));
    const submitted = planned.map((s) =>
      ids.has(s.positionId) ? { ...s, taskId: ids.get(s.positionId), status: 'running' as const } : { ...s, status: 'failed' as const, error: reasons.get(s.positionId) || '提交失败' },
    );
    // A reset while submitting leaves the emptied page as it is; the results go into the set.
    if (stillShown()) setSlots(submitted);
    else leavePage([...ids.values()]);
    if (outcome.refused.length) message.error(outcome.message);
    if (outcome.accepted.length) message.success(`已提交 ${outcome.accepted.length} 张,结果到达后自动显示`);
    if (root) {
      const images = submitted.map((s, n) => ({
        positionId: s.positionId,
        positionLabel: s.positionLabel,
        fileName: '',
        prompt,
        imageSeq: n + 1,
        setTitle: title,
        taskId: s.taskId !== undefined ? String(s.taskId) : '',
        status: s.status === 'failed' ? 'failed' : 'queued',
        ...(s.status === 'failed' ? { error: s.error || '提交失败' } : {}),
      }));
      upsertFusionSetManifest(root, FUSION_GALLERY_DIR, groupId, null, { ...record, images }).catch((e) => console.warn('[融合] 初始化套图 JSON 失败:', e));
    }
  };

  const generate = () => generateRun.run(submitGeneration);

  const resubmit = (slot: FusionSlot, prompt: string, negative: boolean, failText: string) =>
    regenerateRun.run(() => resubmitNow(slot, prompt, negative, failText), slot.positionId);
  const resubmitNow = async (slot: FusionSlot, prompt: string, negative: boolean, failText: string) => {
    const stillShown = sameRound(FUSION_PAGE);
    try {
      const { taskId } = await submitTask(fusionTaskOf(fusionSubmission(inputs(), slot, prompt, negative), { ...slot, imageSeq: slotSeq(slot.positionId) }, saveContext(slot, prompt)));
      markSavedByPage(taskId);
      if (!stillShown()) return leavePage([taskId]);
      patchSlot(slot.positionId, () => ({ status: 'running', taskId, prompt, error: undefined }));
    } catch (e) {
      message.error(rejectionText(e, failText));
    }
  };
  const regenerate = (slot: FusionSlot) => {
    message.info('正在重新生成...');
    void resubmit(slot, fusionPromptOf(inputs()), true, '重生成异常');
  };
  const editPrompt = (slot: FusionSlot, text: string) => {
    if (!text.trim()) {
      message.warning('提示词不能为空');
      return false;
    }
    message.info('正在以新提示词重新生成...');
    void resubmit(slot, text, false, '编辑重生成异常');
    return true;
  };

  const saveToWorks = async () => {
    const done = slotsRef.current.filter((s) => s.status === 'success');
    if (!done.length) return void message.warning('暂无成功结果可保存');
    let n = 0;
    for (const s of done) {
      const v = s.versions[s.currentVersion];
      if (!v) continue;
      if (v.localPath) {
        n++;
        continue;
      }
      try {
        const root = useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT;
        const path = await saveFusionImage({ root, url: v.url, storeName, prompt: v.prompt, model: drawingModel, params });
        patchSlot(s.positionId, (cur) => ({ versions: cur.versions.map((x, i) => (i === cur.currentVersion ? { ...x, localPath: path } : x)) }));
        n++;
      } catch (e) {
        console.warn('[融合] 保存失败:', e);
      }
    }
    message.success(`已保存 ${n} 张到作品库`);
  };

  /** The slots leave the page; the tasks they wait for are still saved. */
  const leaveSlots = () => leavePage(openTaskIds(slotsRef.current));

  return { slots, setSlots, patchSlot, leaveSlots, generate, generating: generateRun.busy, regenerate, editPrompt, saveToWorks };
}

export type FusionSlots = ReturnType<typeof useFusionSlots>;
