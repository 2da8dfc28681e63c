// The try-on input column: the folder batch, the product and model photos, the display mode, the
// prompt with the pairing mode, the parameters and the advanced options.
import { Input, Radio, Typography } from 'antd';
import type { TryonState } from '../../../shell/store';
import { DISPLAY_MODES, TRYON_MODES, pairingModeOf } from '../../../presets/tryon/displayModes';
import { toast } from '../../../kits/generation/toast';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import { setBatchEnabled } from '../folderBatch';
import { modeOfSource } from '../state';
import type { FolderBatchActions } from '../useFolderBatchActions';
import type { TryonImages } from '../useTryonImages';
import { FolderBatchSection } from './FolderBatchSection';
import { TryonAdvanced } from './TryonAdvanced';
import { TryonImageBlock } from './TryonImageBlock';
import { TryonParameters, type TryonParametersProps } from './TryonParameters';

export interface TryonInputColumnProps extends TryonParametersProps {
  images: TryonImages;
  folder: FolderBatchActions;
}

function productTitle(s: TryonState) {
  if (s.pairingMode === 'multi_product') return '商品图（多商品：每张为不同商品）';
  return s.pairingMode === 'paired' ? '商品图（配对：与模特数量相等）' : '商品图';
}

function modelTitle(s: TryonState) {
  if (s.modelSource === 'ai_reference') return '模特图（参考模特：上传 1 张提取 DNA）';
  if (s.pairingMode === 'paired') return '模特图（配对：与商品数量相等）';
  return s.pairingMode === 'multi_product' ? '模特图（多商品：同 1 位模特）' : '模特图';
}

export function TryonInputColumn(p: TryonInputColumnProps) {
  const { s, patch, images, folder, batchMode } = p;
  // the mode follows the person source; multi-person scenes leave the single-person choices open
  const onSource = (source: string) => patch({ modelSource: source, mode: modeOfSource(source) });
  const onPairing = (mode: string) => {
    const had = s.analysisText.trim() !== '';
    patch({ pairingMode: mode, prompt: '', analysisText: '', promptEdited: false, ...(mode === 'paired' ? { modelSource: 'uploaded', mode: 'image_to_image' } : {}) });
    if (mode !== 'multi_product' && folder.batch.enabled) setBatchEnabled(false);
    if (had) toast('info', '已切换配对模式，旧的图片分析结果已清空，请重新分析');
  };
  const onMultiMode = (mode: string) => patch(mode === 'single' ? { multiSceneMode: mode } : { multiSceneMode: mode, gender: 'ignore', age: 'ignore', body: 'ignore' });

  return (
    <div className={styles.operationContent} data-testid="tryon-panel">
      {s.pairingMode === 'multi_product' && <FolderBatchSection folder={folder} />}
      <TryonImageBlock
        title={productTitle(s)}
        images={images.products}
        max={images.productMax}
        onChange={images.updateProducts}
        onFiles={(f, at) => void images.takeFiles('product', f, at)}
        inert={batchMode}
        testId="tryon-products"
      />
      {images.modelMax > 0 && (
        <TryonImageBlock title={modelTitle(s)} images={images.models} max={images.modelMax} onChange={images.updateModels} onFiles={(f, at) => void images.takeFiles('model', f, at)} testId="tryon-models" />
      )}
      <div className={styles.section}>
        <div className={styles.sectionTitle}>展示方式</div>
        <Radio.Group size="small" buttonStyle="solid" value={s.productType} onChange={(e) => patch({ productType: e.target.value })} options={DISPLAY_MODES.map((m) => ({ label: m.label, value: m.value }))} optionType="button" />
      </div>
      <div className={styles.section}>
        <Input.TextArea
          rows={8}
          value={s.prompt}
          placeholder="用户补充提示词（建议不超过250字），作为最高优先级前置规则，如：指定商品是什么、与模特如何交互；图片分析会生成可编辑的自然语言稿"
          onChange={(e) => patch({ prompt: e.target.value, promptEdited: e.target.value.trim() !== '' })}
          data-testid="tryon-prompt"
        />
        <Radio.Group size="small" style={{ marginTop: 6 }} value={s.pairingMode} onChange={(e) => onPairing(e.target.value)} options={TRYON_MODES.map((m) => ({ label: m.label, value: m.value }))} optionType="button" />
        <Typography.Text type="secondary" style={{ display: 'block', fontSize: 12 }}>
          {pairingModeOf(s.pairingMode).explanation}
        </Typography.Text>
      </div>
      <TryonParameters {...p} />
      <TryonAdvanced s={s} onSource={onSource} onMultiMode={onMultiMode} patch={patch} />
    </div>
  );
}
