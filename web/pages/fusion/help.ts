// The fusion page's operating guide, shown in its help dialog; the parameter lines follow the
// parameter table, so the guide always lists the options the page offers.
import { fusionControls } from '../../presets/fusion';
import { FUSION_MODES, MAX_BACKGROUNDS, MAX_PRODUCTS } from './state';

export const FUSION_HELP = [
  '# 智能融图使用说明',
  '把商品自然地放进目标场景：复用您的背景图、借鉴参考图的风格，或由系统按主题全新构建场景，成片像是在现场真实拍摄。',
  '## 三种业务模式',
  ...FUSION_MODES.map((m) => `- ${m.label}：${m.description}`),
  '## 图片数量',
  `- 商品图最多 ${MAX_PRODUCTS} 张，第一张作为主商品，建议包含正面与细节角度。`,
  `- 背景/参考图最多 ${MAX_BACKGROUNDS} 张（纯AI场景模式不使用背景图）；复用背景与风格参考模式下，每张背景图生成一张融合图。`,
  '## 操作步骤',
  '- 第一步：上传商品图（点击或拖拽，也可在下方图库右键发送到参考图）。',
  '- 第二步：选择业务模式；复用背景或风格参考时上传背景/参考图，纯AI场景时选择场景主题与数量。',
  '- 第三步：按需在文本框写补充说明（200 字以内），作为分析的高优先级条款。',
  '- 第四步：点击「商品融合分析」，系统识别商品并自动预填 12 项融合参数，可在分项中查看与修改分析内容。',
  '- 第五步：展开「融合创作参数」逐项微调，或点击「恢复默认」回到当前模式的推荐值。',
  '- 第六步：点击「生成智能融图」，结果逐张显示并自动保存到图库「智能融图」，可右键重新生成或编辑提示词。',
  '## 十二项融合参数',
  ...fusionControls.map((c) => `- ${c.label}：${c.options.map((o) => o.label).join(' / ')}`),
].join('\n');
