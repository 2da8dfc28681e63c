import { describe, expect, it } from 'vitest';
import { buildPageDrawingText } from './pageDrawingText';
import { storePageEdit } from './pageEdit';

const record = {
  product: {
    cat: '边几',
    name: '胡桃木边几',
    look: '深棕色木质圆几',
    mat: '胡桃木实木',
    facts: { color: '胡桃棕', 结构特征: '双层台面、三支脚', brand: '' },
  },
  style: { design: '北欧原木', color: '胡桃棕+米白', light: '左侧窗光', bg: '浅灰墙面', density: '中' },
  pages: [
    {
      i: 1,
      type: '场景页',
      goal: '卧室氛围',
      target_object: '床头柜',
      optimization_goal: '提升质感，完美融入卧室场景',
      original_layout_strategy: '左图右文',
      lighting_strategy: '左侧柔光',
      bg_keep: '床、墙面、地毯',
      old_product_region: '床左侧',
      new_product_pose: '立于床左侧，正面略偏右',
      replace_boundary: '严格限定在旧商品外轮廓及投影范围内，不得覆盖床头板',
      avoid_copying: '不复制原文案',
      people: [{ role: '前景主角', gender: '女', age: '25-30 岁', posture: '坐在床边', body_orientation: '左前 3/4 侧', expression: '微笑' }],
      text_slots: [{ slot: '标题', position: '右上', lines: '1', role: '主标题', need: '品名', value: '胡桃木边几' }, { slot: '参数', role: '尺寸' }],
      remove_empty: true,
      marketing: '提升客单',
    },
  ],
  avoid: '不复制Logo',
};

describe('buildPageDrawingText', () => {
  it('writes a full page in replica mode', () => {
    expect(buildPageDrawingText(record, 1, 2, 3, 'replica')).toBe(
      [
        '【商品事实真源 — 最高优先级】',
        '第 1 张至商品图末张（共 3 张商品图）是新商品的唯一商品事实真源，以商品图为准。以下仅记录从商品图核对出的事实；模板、场景、版式、用户补充和模型推断等其它信息均是对商品图的补充性描述，可补充但不能覆盖商品事实，如与商品图冲突，一律以商品图为准。',
        '品类=边几；外观特征:深棕色木质圆几；材质/纹理特征:胡桃木实木；其它特征:颜色=胡桃棕',
        '结构特征:双层台面、三支脚',
        '页面类型：场景页',
        '新页主题：卧室氛围',
        '优化目标：替换参考图中的床头柜为商品图中的边几商品。完美融入卧室。',
        '版式策略：左图右文',
        '光影策略：左侧柔光',
        '文案信息密度：中',
        '文案分布：标题；位置=右上；行数=1；用途=主标题 / 参数；用途=尺寸',
        '模板需保留背景/场景/版式：床、墙面、地毯',
        '模板旧商品区域：床左侧',
        '新商品放置方式：立于床左侧，正面略偏右',
        '替换边界：新商品按商品图自身真实比例与尺寸摆放，不受旧商品边界、外轮廓或投影范围限制，不得覆盖床头板；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。',
        '规避复刻：不复制原文案',
        '人物（共 1 人，全部复刻，仅分析结果标记冲突/需调整的才调整）：人物[1]（前景主角）：女/25-30 岁；姿态=坐在床边；朝向=左前 3/4 侧；表情=微笑',
        '可见文案/槽位：标题；用途=主标题；取值=品名；新商品值=胡桃木边几',
        '  · 参数；用途=尺寸；新商品值=空，生成时删除该项',
        '背景/质感：浅灰墙面',
        '设计风格：北欧原木。【复刻约束】严格遵循参考详情页的设计版式，不要增加或减少设计版式元素（如分区/装饰/留白节奏等）',
        '参考页色彩（仅供设计方向参考，不可覆盖商品固有色）：胡桃棕+米白',
        '空项规则：商品图取不到值的参数/卖点直接删除，不保留空标签',
        '营销目标：提升客单',
      ].join('\n'),
    );
  });

  it('builds a page missing from a short record from the shared parts alone', () => {
    const text = buildPageDrawingText(record, 2, 2, 1, 'replace');
    expect(text.split('\n').map((line) => line.split(/[：:]/)[0])).toEqual([
      '【商品事实真源 — 最高优先级】',
      '第 1 张至商品图末张（共 1 张商品图）是新商品的唯一商品事实真源，以商品图为准。以下仅记录从商品图核对出的事实；模板、场景、版式、用户补充和模型推断等其它信息均是对商品图的补充性描述，可补充但不能覆盖商品事实，如与商品图冲突，一律以商品图为准。',
      '品类=边几；外观特征',
      '结构特征',
      '优化目标',
      '光影策略',
      '文案信息密度',
      '规避复刻',
      '可见文案',
      '背景/质感',
      '设计风格',
      '参考页色彩（仅供设计方向参考，不可覆盖商品固有色）',
    ]);
    expect(text).toContain('优化目标：将商品图中的边几商品融入参考详情图中。');
    expect(text).toContain('设计风格：北欧原木\n');
    expect(text).toContain('规避复刻：不复制Logo');
  });

  it('drops the copy line when a slotless page keeps empty items', () => {
    const slotless = { pages: [{ i: 1, type: '氛围页', remove_empty: false }] };
    expect(buildPageDrawingText(slotless, 1, 1, 1, 'replica')).not.toContain('可见文案');
    expect(buildPageDrawingText({ pages: [{ i: 1 }] }, 1, 1, 1, 'replica')).toContain(
      '可见文案：无新增文字（参考模板本页无文案槽位，禁止添加标题/卖点/标签/说明/参数/装饰字）',
    );
  });

  it('lets a stored edit replace the whole text unless it is the analysis text', () => {
    const edited = storePageEdit(record, 1, 2, '只换商品，其余不动');
    expect(buildPageDrawingText(edited, 1, 2, 3, 'replica')).toBe('只换商品，其余不动');
    const pasted = storePageEdit(record, 1, 2, '【视觉DNA】\n风格：北欧原木');
    expect(buildPageDrawingText(pasted, 1, 2, 3, 'replica')).toBe(buildPageDrawingText(record, 1, 2, 3, 'replica'));
  });

  it('reads the per-page lists and the visual DNA when there are no pages', () => {
    const listed = {
      page_mapping: [{ reference_page_type: '首屏', new_page_theme: '上新', new_core_selling_point: '静音滑轨' }],
      page_structure: [{ marketing_goal: '拉新' }],
      visual_dna: { design_style: '轻奢', color_system: { main: '白' }, background_style: '大理石', texture_style: '哑光' },
    };
    const text = buildPageDrawingText(listed, 1, 1, 1, 'replace');
    expect(text).toContain('页面类型：首屏\n新页主题：上新\n');
    expect(text).toContain('背景/质感：大理石\n');
    expect(text).toContain('设计风格：轻奢\n参考页色彩（仅供设计方向参考，不可覆盖商品固有色）：{"main":"白"}');
    expect(text).toContain('核心卖点：静音滑轨\n营销目标：拉新');
  });
});
