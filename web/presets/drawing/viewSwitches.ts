// View switches and layout types of the free drawing pages. A layout type replaces the
// switches with its own set; the labels are what the prompt receives.

export interface ViewSwitch {
  key: string;
  label: string;
}

export interface ViewSwitchGroup {
  group: string;
  switches: readonly ViewSwitch[];
}

const s = (key: string, label: string): ViewSwitch => ({ key, label });

export const VIEW_SWITCHES: readonly ViewSwitchGroup[] = Object.freeze([
  {
    group: '主视图',
    switches: [
      s('main_view', '主视图'),
      s('front_view', '正视'),
      s('side_view', '侧视'),
      s('back_view', '后视'),
      s('top_view', '顶视'),
      s('bottom_view', '底视'),
      s('perspective_view', '多视角/透视'),
    ],
  },
  {
    group: '细节',
    switches: [
      s('close_up', '局部特写'),
      s('exploded_view', '爆炸图'),
      s('disassembly_view', '拆解图'),
      s('joint_detail', '关节特写'),
      s('sign_detail', '标志特写'),
    ],
  },
  {
    group: '信息',
    switches: [
      s('annotation_zone', '标注区'),
      s('material_ref', '材质参考'),
      s('structure_diagram', '结构示意'),
      s('dimension_ref', '尺寸参考'),
      s('board_layout', '板式排版'),
    ],
  },
  {
    group: '空间布局',
    switches: [
      s('layering_fmb', '前景中景远景'),
      s('spatial_structure', '空间结构'),
      s('functional_zoning', '功能分区'),
      s('movement_lines', '动线关系'),
      s('entry_exit', '入口出口'),
      s('scale_reference', '尺度参照'),
      s('focal_composition', '构图信息优先'),
      s('cinematic_atmosphere', '电影氛围'),
      s('concept_art_style', '概念设定质感'),
    ],
  },
]);

const LABELS: ReadonlyMap<string, string> = new Map(VIEW_SWITCHES.flatMap((g) => g.switches.map((w) => [w.key, w.label] as const)));

/** The label of a switch; an unknown key stands for itself. */
export function viewSwitchLabel(key: string): string {
  return LABELS.get(key) ?? key;
}

export const GENERAL_DESIGN_TYPE = '通用绘图';

export const DESIGN_TYPES: Readonly<Record<string, readonly string[]>> = Object.freeze({
  角色设定图: ['main_view', 'front_view', 'side_view', 'back_view', 'close_up', 'annotation_zone'],
  场景设定图: [
    'main_view',
    'perspective_view',
    'layering_fmb',
    'spatial_structure',
    'functional_zoning',
    'movement_lines',
    'entry_exit',
    'scale_reference',
    'focal_composition',
    'cinematic_atmosphere',
    'concept_art_style',
  ],
  道具设定图: ['main_view', 'front_view', 'side_view', 'back_view', 'exploded_view', 'disassembly_view'],
  '机械 / 机甲设定图': ['main_view', 'front_view', 'side_view', 'back_view', 'exploded_view', 'joint_detail', 'annotation_zone'],
  [GENERAL_DESIGN_TYPE]: [],
});

export const DESIGN_TYPE_NAMES: readonly string[] = Object.keys(DESIGN_TYPES);

/** The switches a layout type turns on (a copy, so the page may edit it). */
export function designTypeSwitches(type: string): string[] {
  return [...(DESIGN_TYPES[type] ?? [])];
}
