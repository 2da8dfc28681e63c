// The result slots of the page: "生成智能融图" plans one slot per drawing and submits them as one
// set, each with the plan the result saver saves its picture and set entry by; each slot shows
// what the saver saved (or why not yet), a slot can be drawn again (also with an edited prompt),
// and "保存到作品库" retries what is not saved yet.
import { App as AntApp } from 'antd';
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '../../shell/store';
import { submitTask } from '../../services/tasks/submitTask';
import { submitAll } from '../../services/tasks/submitAll';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markShownByPage } from '../../services/tasks/pageTasks';
import { onResultSaved, retryPendingSaves, savesSettled, settledSave, writeRunEntries, type ResultSave } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { sameRound } from '../../kits/generation/resetRounds';
import { useOneRun } from '../../kits/generation/useOneRun';
import { FUSION_TASK_TYPE, FALLBACK_SAVE_ROOT, FUSION_GALLERY_DIR, FUSION_PAGE, modeLabel, type FusionSlot } from './state';
import {
  fusionInputsOf,
  fusionPromptOf,
  fusionSubmission,
  fusionTaskOf,
  newFusionGroupId,
  planSlots,
  fetchResult,
  resultImageOf,
  saveFusionImage,
  setRecord,
  setTitleFor,
  slotCount,
  type FusionSaveContext,
} from './generation';
import type { FusionMemory } from './memory';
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
  const saveContext = (slot: Pick<FusionSlot, 'groupId'>, prompt: string): FusionSaveContext => {
    const run = slot.groupId ? runs.current.get(slot.groupId) : undefined;
    return { root: run?.saveRoot || useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT, storeName, prompt, model: drawingModel, params };
  };

  // The result saver saves each slot's picture and set entry; the slot shows what it saved.
  const onSlotSuccess = useRef<(positionId: string, task: RunningTask) => Promise<void>>(async () => {});
  onSlotSuccess.current = async (positionId, task) => {
    const slot = slotsRef.current.find((s) => s.positionId === positionId);
    if (!slot || String(slot.taskId) !== String(task.id)) return;
    if (slot.status === 'success' && slot.versions.length && slot.versions[slot.versions.length - 1].localPath && slot.versions[slot.versions.length - 1].prompt === slot.prompt) return;
    const address = resultImageOf(task);
    if (!address) return void patchSlot(positionId, () => ({ status: 'failed', error: '无结果' }));
    const save: ResultSave = task.savePlan ? await settledSave(task.id) : { state: 'pending', paths: [], reason: '未记录保存方式' };
    const localPath = save.state === 'saved' ? save.paths[0] : undefined;
    let url = '';
    if (!localPath) url = await fetchResult(address).then((r) => r.displayUrl, () => address);
    patchSlot(positionId, (s) => ({
      status: 'success',
      error: localPath ? undefined : `未保存：${save.reason || '等待保存'}`,
      versions: [...s.versions, { url, localPath, prompt: s.prompt }],
      currentVersion: s.versions.length,
    }));
    markShownByPage(task.id);
  };
  // A picture whose save was pending shows its file once a retry has written it.
  useEffect(
    () =>
      onResultSaved((task) => {
        const path = task.save?.paths.find((p) => !!p);
        const slot = slotsRef.current.find((s) => String(s.taskId) === String(task.id));
        if (!path || !slot) return;
        patchSlot(slot.positionId, (s) => ({
          error: undefined,
          versions: s.versions.map((v, i) => (i === s.versions.length - 1 && !v.localPath ? { ...v, localPath: path } : v)),
        }));
      }),
    [patchSlot],
  );

  const bound = useRef(new Set<string>());
  useEffect(() => {
    for (const s of slots) {
      if ((s.status !== 'queued' && s.status !== 'running') || s.taskId === undefined) continue;
      const key = `${s.positionId}|${s.taskId}`;
      if (bound.current.has(key)) continue;
      bound.current.add(key);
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
    setSlots([]);
    const i = inputs();
    const prompt = fusionPromptOf(i);
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const title = await setTitleFor(root || null, storeName, i.analysisText, params.mode);
    const planned = planSlots(params.mode, slotCount(params.mode, backgrounds.length, params.quantity), groupId, title, prompt);
    const record = setRecord({ groupId, title, storeName, params, drawingModel, products: products.length, backgrounds: backgrounds.length, controls: work.fusionControls });
    runs.current.set(groupId, { groupId, title, record, saveRoot: root || FALLBACK_SAVE_ROOT });
    const outcome = await submitAll(planned, (slot) => fusionTaskOf(fusionSubmission(i, slot, prompt), slot, saveContext(slot, prompt), record));
    const ids = new Map(outcome.accepted.map((a) => [a.item.positionId, a.taskId]));
    const reasons = new Map(outcome.refused.map((r) => [r.item.positionId, r.reason]));
    const submitted = planned.map((s) =>
      ids.has(s.positionId) ? { ...s, taskId: ids.get(s.positionId), status: 'running' as const } : { ...s, status: 'failed' as const, error: reasons.get(s.positionId) || '提交失败' },
    );
    // A reset while submitting leaves the emptied page as it is; the saver puts the results into the set.
    if (stillShown()) setSlots(submitted);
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
      // The set's slots as they stand at the click; a member the saver wrote already keeps its entry.
      writeRunEntries({ root, folder: FUSION_GALLERY_DIR, groupId, header: { ...record, taskType: FUSION_TASK_TYPE }, entries: images, order: 'imageSeq' }).catch((e: Error) =>
        message.error(e.message),
      );
    }
  };

  const generate = () => generateRun.run(submitGeneration);

  const resubmit = (slot: FusionSlot, prompt: string, negative: boolean, failText: string) =>
    regenerateRun.run(() => resubmitNow(slot, prompt, negative, failText), slot.positionId);
  const resubmitNow = async (slot: FusionSlot, prompt: string, negative: boolean, failText: string) => {
    const stillShown = sameRound(FUSION_PAGE);
    try {
      const { taskId } = await submitTask(fusionTaskOf(fusionSubmission(inputs(), slot, prompt, negative), slot, saveContext(slot, prompt), null));
      if (!stillShown()) return;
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
    // Pictures of a paid task are the saver's: their pending saves are tried again, never written twice.
    const planned = (s: FusionSlot) => useStore.getState().runningTasks.some((t) => String(t.id) === String(s.taskId) && t.savePlan);
    retryPendingSaves();
    await savesSettled();
    let n = 0;
    for (const s of done) {
      const now = slotsRef.current.find((x) => x.positionId === s.positionId) ?? s;
      const v = now.versions[now.currentVersion];
      if (!v) continue;
      if (v.localPath) {
        n++;
        continue;
      }
      if (planned(now) || !v.url) continue;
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


  return { slots, setSlots, patchSlot, generate, generating: generateRun.busy, regenerate, editPrompt, saveToWorks };
}

export type FusionSlots = ReturnType<typeof useFusionSlots>;
