// The try-on model, size and scene-count choices, and the clearing of the analysis under them (the
// paid analysis sits in the action area).
import { Button, Select, Space, Tooltip } from 'antd';
import type { TryonState } from '../../../shell/store';
import { SCENE_COUNT_CHOICES } from '../../../presets/tryon/options';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import type { TryonModels } from '../useTryonModels';

export interface TryonParametersProps {
  s: TryonState;
  patch: (p: Partial<TryonState>) => void;
  choice: TryonModels;
  M: number;
  batchMode: boolean;
}

export function TryonParameters({ s, patch, choice, M, batchMode }: TryonParametersProps) {
  const sceneTooltip = batchMode ? '文件夹批量模式：每张商品图固定 1 个任务' : s.reuseScene ? '已开启「复用场景」=锁定场景，数量固定为 1；数量只在不锁场景（换场景）时有意义' : '';
  return (
    <div className={styles.section}>
      <div className={styles.paramGrid}>
        <div className={styles.paramItem}>
          <span>语言</span>
          <Select size="small" value={choice.languageModel || undefined} options={choice.languageModels} onChange={choice.setLanguageModel} />
        </div>
        <div className={styles.paramItem}>
          <span>绘图</span>
          <Select size="small" value={choice.drawingModel || undefined} options={choice.drawingModels} onChange={choice.setDrawingModel} data-testid="tryon-drawing-model" />
        </div>
        <div className={styles.paramItem}>
          <span>比例</span>
          <Select size="small" value={s.aspectRatio} options={choice.sizes.ratioOptions} onChange={(v) => patch({ aspectRatio: v })} />
        </div>
        <div className={styles.paramItem}>
          <span>尺寸</span>
          <Select size="small" value={choice.resolution} options={choice.sizes.resolutionOptions} onChange={(v) => patch({ resolution: v })} />
        </div>
        <div className={styles.paramItem}>
          <span>数量</span>
          <Tooltip title={sceneTooltip}>
            <Select size="small" value={M} disabled={s.reuseScene || batchMode} options={SCENE_COUNT_CHOICES.map((n) => ({ label: `${n} 个`, value: n }))} onChange={(v) => patch({ sceneCount: v })} data-testid="tryon-scene-count" />
          </Tooltip>
        </div>
      </div>
      <Space wrap style={{ marginTop: 10 }}>
        <Button disabled={batchMode} onClick={() => patch({ prompt: '', analysisText: '', promptEdited: false })}>
          清空分析
        </Button>
      </Space>
    </div>
  );
}
