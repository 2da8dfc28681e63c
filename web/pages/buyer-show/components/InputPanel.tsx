// The operation column: product and reference images, the analysis box, the buyer and shooting
// choices with the count, the supplement, the two models with ratio and size, and the advanced options.
import { Button, Input, InputNumber, Select } from 'antd';
import { BUYER_CHOICES, MAX_BUYER_SHOW_COUNT, type BuyerChoiceGroup } from '../../../presets/buyerShow';
import { ImageGrid } from '../../../kits/generation/ImageGrid';
import { AdvancedOptionsPanel } from '../../../kits/generation/AdvancedOptionsPanel';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import { MAX_BUYER_IMAGES } from '../generation';
import type { BuyerInputs, ImageKind } from '../state';
import type { BuyerModels } from '../models';
import { priceLabel } from '../../../kits/generation/priceLabel';

const GROUP_LABELS: Record<BuyerChoiceGroup, string> = {
  buyerRole: '买家身份',
  age: '年龄',
  gender: '性别',
  region: '地区',
  scene: '场景',
  shooting: '拍摄方式',
  shot: '镜头',
  emotion: '情绪',
  platform: '平台',
  realism: '真实度',
  referenceUse: '参考用途',
};
const SECTIONS: [string, BuyerChoiceGroup[]][] = [
  ['买家', ['buyerRole', 'age', 'gender', 'region']],
  ['拍摄', ['scene', 'shooting', 'shot', 'emotion']],
  ['平台', ['platform', 'realism']],
  ['参考', ['referenceUse']],
];

interface Props {
  inputs: BuyerInputs;
  models: BuyerModels;
  analysing: boolean;
  onAnalyze: () => void;
}

export function InputPanel({ inputs, models, analysing, onAnalyze }: Props) {
  const { products, references, settings, patch } = inputs;
  const { sizes, size } = models;

  const imageGrid = (kind: ImageKind, testId: string, images: string[], onChange: (list: string[]) => void) => (
    <ImageGrid testId={testId} images={images} max={MAX_BUYER_IMAGES} onChange={onChange} onFiles={(f, at) => void inputs.takeFiles(kind, f, at)} addText="点击或拖拽上传" limitText={(n) => `最多 ${n} 张`} previewTitle="预览" />
  );
  const choice = (g: BuyerChoiceGroup) => (
    <div className={styles.paramItem} key={g}>
      <span>{GROUP_LABELS[g]}</span>
      <Select
        size="small"
        value={settings.selections[g]}
        options={BUYER_CHOICES[g].map((c) => ({ label: c.label, value: c.key }))}
        onChange={(v) => patch({ selections: { ...settings.selections, [g]: v } })}
        data-testid={'buyer-' + g}
      />
    </div>
  );

  return (
    <div className={styles.operationContent} data-testid="buyer-show-panel">
      <div className={styles.section}>
        <div className={styles.sectionTitle}>商品图（{products.length}/{MAX_BUYER_IMAGES}）</div>
        {imageGrid('product', 'buyer-product-grid', products, inputs.updateProducts)}
        <div className={styles.sectionTitle} style={{ marginTop: 8 }}>(可选)人物参考图（{references.length}/{MAX_BUYER_IMAGES}）</div>
        {imageGrid('style', 'buyer-reference-grid', references, inputs.updateReferences)}
      </div>
      <div className={styles.section}>
        <div className={styles.sectionTitle}>分析</div>
        <Button loading={analysing} onClick={() => void onAnalyze()} data-testid="buyer-analyze">{priceLabel('分析商品', models.analysisCost.total)}</Button>
        <Input.TextArea
          rows={5}
          style={{ marginTop: 6 }}
          value={inputs.analysisDraft}
          placeholder="点击分析商品后自动填入，也可手动输入自然语言分析结果"
          onChange={(e) => inputs.onAnalysisDraft(e.target.value)}
          onBlur={inputs.commitAnalysisDraft}
        />
      </div>
      {SECTIONS.map(([title, groups]) => (
        <div className={styles.section} key={title}>
          <div className={styles.sectionTitle}>{title}</div>
          <div className={styles.paramGrid}>
            {groups.map(choice)}
            {title === '参考' && (
              <div className={styles.paramItem}>
                <span>数量</span>
                <InputNumber size="small" min={1} max={MAX_BUYER_SHOW_COUNT + 4} value={settings.count} formatter={(v) => `${v}张`} parser={(v) => Number(String(v).replace('张', '')) as 1} onChange={(v) => patch({ count: Number(v) || 1 })} data-testid="buyer-count" />
              </div>
            )}
          </div>
        </div>
      ))}
      <div className={styles.section}>
        <div className={styles.sectionTitle}>补充要求</div>
        <Input.TextArea rows={3} value={settings.supplement} onChange={(e) => patch({ supplement: e.target.value })} />
      </div>
      <div className={styles.section}>
        <div className={styles.paramGrid}>
          <div className={styles.paramItem}>
            <span>语言模型</span>
            <Select size="small" value={models.languageModel || undefined} options={models.languageModels} onChange={models.setLanguageModel} />
          </div>
          <div className={styles.paramItem}>
            <span>绘图模型</span>
            <Select size="small" value={models.drawingModel || undefined} options={models.drawingModels} onChange={models.setDrawingModel} data-testid="buyer-drawing-model" />
          </div>
          <div className={styles.paramItem}>
            <span>比例</span>
            <Select size="small" value={settings.ratio} options={sizes.ratioOptions} onChange={(v) => patch({ ratio: v })} />
          </div>
          <div className={styles.paramItem}>
            <span>尺寸</span>
            <Select size="small" value={size} disabled={!!sizes.forcedResolution} options={sizes.resolutionOptions} onChange={(v) => patch({ size: v })} />
          </div>
        </div>
      </div>
      <AdvancedOptionsPanel value={settings.advanced} onChange={(advanced) => patch({ advanced })} />
    </div>
  );
}
