// Texts of the "经典版" structure: guides, ready prompts per screen and the boundary rules.
import type { DirectionTemplate } from './types';
import { TRUST_TEMPLATE_PROMPT, TRUST_TEMPLATE_GOAL } from './shared';

export const CLASSIC_GUIDES: Record<string, string> = {};

const T = (type: string, goal: string, prompt: string): DirectionTemplate => ({ type, goal, prompt });

export const CLASSIC_TEMPLATES: Record<string, DirectionTemplate> = {
  hero: T('首屏海报', '第一眼停留', ''),
  overview: T('卖点总览', '快速建立产品价值地图', ''),
  scene1: T('生活方式场景', '产生向往', ''),
  scene2: T('目标人群场景', '扩大受众认同', ''),
  scene3: T('高端空间场景', '提升产品档次', ''),
  scene4: T('扩展环境场景', '展示适配性', ''),
  core: T('核心卖点', '给出最强购买理由', ''),
  design: T('设计外观', '让用户喜欢外观', ''),
  material_craft: T('材质工艺', '证明质感高级', ''),
  deconstruct: T('材料说明', '用材料质感建立价值感', ''),
  value: T('性价比', '证明买得值', ''),
  detail: T('细节拆解', '拆解关键部件与使用细节', ''),
  compare: T('产品对比', '降低选择成本', ''),
  effect1: T('用户体验1', '看到买家正在使用商品的即时体验', ''),
  effect2: T('用户体验2', '感受商品融入日常后的真实陪伴', ''),
  trust: T('信任背书', TRUST_TEMPLATE_GOAL, TRUST_TEMPLATE_PROMPT),
  params: T('商品参数', '回答规格疑问', ''),
  instructions: T('使用说明', '降低使用门槛', ''),
  package: T('包装清单', '确认收到什么', ''),
  after_sale: T('售后说明', '解除售后顾虑', ''),
};

export const CLASSIC_BOUNDARY_RULES = '';
