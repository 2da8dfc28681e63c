// The analysis box: the record's sections to pick from, the box that shows (and edits) the picked
// section or takes the seller's supplement, and the clear button; the analyse button for the action area.
import { Button, Input, Segmented, Space } from 'antd';
import { SECTIONS } from '../sections';
import type { FusionSection, FusionWork } from '../state';
import type { FusionAnalysis } from '../analysis';
import { priceLabel } from '../../../kits/generation/priceLabel';

interface Props {
  work: FusionWork;
  analysis: FusionAnalysis;
  hasAnalysis: boolean;
  hasProducts: boolean;
  cost: number;
}

const SUPPLEMENT_HINT = '可输入补充提示词(将作为商品融合分析的高优先级条款,≤200字有效;超过200字视为上次分析结果将被忽略)。例:这是北欧风实木摇椅,主打简约温馨家居场景';

export function AnalysisBox({ work, analysis, hasAnalysis }: Omit<Props, 'hasProducts' | 'cost'>) {
  return (
    <>
      <Segmented size="small" disabled={!work.structuredData} value={work.activeSection} onChange={(v) => analysis.chooseSection(v as FusionSection)} options={SECTIONS} />
      <Input.TextArea
        data-testid="fusion-analysis-box"
        rows={8}
        value={analysis.boxText}
        readOnly={!!work.structuredData && work.activeSection === 'overview'}
        placeholder={work.structuredData ? '编辑当前分项内容...（输入停顿自动保存）' : hasAnalysis ? '' : SUPPLEMENT_HINT}
        onChange={(e) => analysis.typeInBox(e.target.value)}
        onBlur={analysis.commitSection}
      />
      <Space wrap>
        <Button onClick={analysis.clearAnalysis}>清空分析结果</Button>
      </Space>
    </>
  );
}

/** The paid analysis, shown in the pinned action area so that it is in view as the page opens. */
export function AnalyseButton({ analysis, hasProducts, cost }: Pick<Props, 'analysis' | 'hasProducts' | 'cost'>) {
  return (
    <Button block style={{ background: '#52c41a', color: '#fff' }} loading={analysis.busy} disabled={!hasProducts} onClick={() => void analysis.analyze()}>
      {priceLabel('商品融合分析', cost)}
    </Button>
  );
}
