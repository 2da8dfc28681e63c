// Texts of the "专业版" structure: guides, ready prompts per screen and the boundary rules.
import type { DirectionTemplate } from './types';
import { TRUST_TEMPLATE_PROMPT, TRUST_TEMPLATE_GOAL } from './shared';

export const CONTROL_GUIDES: Record<string, string> = {};

const T = (type: string, goal: string, prompt: string): DirectionTemplate => ({ type, goal, prompt });

export const CONTROL_TEMPLATES: Record<string, DirectionTemplate> = {
  hero: T('首屏海报', '第一眼吸引停留，建立高级感、品牌感和购买兴趣', ''),
  overview: T('卖点总览', '承接首屏，让用户快速了解核心优势', ''),
  scene1: T('核心场景图', '让用户快速建立主使用空间代入感', ''),
  scene2: T('使用场景图', '展示真实使用状态和实际用途价值', ''),
  scene3: T('角度/细节场景图', '通过视角和构图突出材质、细节、结构、美感和品质感', ''),
  scene4: T('多用途/多空间场景图', '体现产品适配性和延展使用价值', ''),
  core: T('最核心卖点页', '一页讲透最强、最差异化、最能促成下单的购买理由', ''),
  design: T('外观/设计卖点页', '让用户感受到产品更好看、更有设计感、更耐看', ''),
  material_craft: T('材质/工艺/品质卖点页', '打消品质、做工、耐用性和细节完成度顾虑', ''),
  value: T('功能/体验/价值卖点页', '说明产品在实际使用中更方便、更舒适、更实用、更值得买', ''),
  detail: T('细节拆解', '让用户直观看到产品贵在哪里、好在哪里', ''),
  deconstruct: T('材料说明', '让用户理解核心材料好在哪里、为什么更有质感、更值得买', ''),
  compare: T('产品对比', '通过同维度对比突出本产品相比普通同类产品的优势', ''),
  effect1: T('核心功能瞬间', '增强真实感和信任感，让用户看到产品正在解决问题', ''),
  effect2: T('日常回声', '模拟真实顾客日常反馈，建立“产品已融入生活”的信任', ''),
  trust: T('信任背书', TRUST_TEMPLATE_GOAL, TRUST_TEMPLATE_PROMPT),
  params: T('商品尺寸', '让用户清楚产品尺寸、规格和空间占用', ''),
  instructions: T('使用方法', '降低使用、安装、保养和注意事项疑问', ''),
  package: T('包装清单', '让用户快速看懂购买后通常会收到哪些主要部件和配件', ''),
  after_sale: T('售后说明 / 服务保障', '说明售后服务、责任边界和购物保障，让用户下单前安心', ''),
};

export const CONTROL_BOUNDARY_RULES = '';
