// "加载历史": the stored fusion sets of the shop, and one of them loaded back into the page with
// the mode, sizes and fusion parameters it was made with.
import { App as AntApp } from 'antd';
import { useState } from 'react';
import { useStore } from '../../shell/store';
import { FUSION_MODE_DEFAULTS, type FusionControls, type FusionMode } from '../../presets/fusion';
import { DEFAULT_PARAMS, FUSION_MODES } from './state';
import { fusionHistory, slotsOfManifest, type HistoryRow } from './generation';
import type { FusionMemory } from './memory';
import type { FusionSlots } from './runs';
import { rejectionText } from '../../services/rejectionText';

export function useFusionHistory(page: Pick<FusionMemory, 'setParams' | 'setWork'>, results: Pick<FusionSlots, 'setSlots'>) {
  const { message } = AntApp.useApp();
  const [rows, setRows] = useState<HistoryRow[] | null>(null);

  const open = async () => {
    const root = useStore.getState().currentProject?.rootPath;
    if (!root) return void message.warning('请先选择项目');
    try {
      setRows(await fusionHistory(root));
    } catch (e) {
      message.error(`加载历史套图失败: ${rejectionText(e)}`);
    }
  };
  const load = (row: HistoryRow) => {
    try {
      const m = row.manifest;
      const loaded = slotsOfManifest(m);
      results.setSlots(loaded);
      const mode = (FUSION_MODES.some((x) => x.value === m.mode) ? m.mode : 'reuse') as FusionMode;
      page.setParams({
        mode,
        sceneTheme: typeof m.sceneTheme === 'string' ? m.sceneTheme : DEFAULT_PARAMS.sceneTheme,
        quantity: m.quantity !== undefined ? String(m.quantity) : DEFAULT_PARAMS.quantity,
        aspectRatio: m.aspectRatio ?? DEFAULT_PARAMS.aspectRatio,
        resolution: m.resolution ?? DEFAULT_PARAMS.resolution,
      });
      page.setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[mode], ...((m.fusionControls ?? {}) as Partial<FusionControls>) } }));
      setRows(null);
      message.success(`已加载 ${loaded.length} 张历史图`);
    } catch (e) {
      message.error(`加载失败: ${rejectionText(e)}`);
    }
  };

  return { rows, open, load, close: () => setRows(null) };
}
