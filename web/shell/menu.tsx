// The side menu's items, built from the session state and the feature switches.
import type { MenuProps } from 'antd';
import {
  AppstoreOutlined,
  BgColorsOutlined,
  CloudUploadOutlined,
  DashboardOutlined,
  FolderOpenOutlined,
  HomeOutlined,
  PictureOutlined,
  SettingOutlined,
  ShopOutlined,
  ThunderboltOutlined,
  ToolOutlined,
} from '@ant-design/icons';
import { entryBadge, isEntryOpen } from './routeTable';

type Item = Required<MenuProps>['items'][number];

export interface MenuInput {
  ready: boolean;
  isAdmin: boolean;
  map: Record<string, boolean>;
}

const IMAGE_ENTRIES: [string, string][] = [
  ['/ecommerce/main-poster', '主图海报'],
  ['/ecommerce/detail-inspiration', '详情页-灵感'],
  ['/ecommerce/detail-replica', '详情页-复刻'],
  ['/ecommerce/detail-replace', '详情页-替换'],
  ['/ecommerce/feature-image', '买家秀'],
  ['/ecommerce/model-library', '模特系统'],
  ['/ecommerce/model-tryon', '模特与展示'],
  ['/ecommerce/change-bg', '智能融图'],
  ['/analysis/image', '图片分析'],
  ['/ecommerce/main-image', '超能主图'],
  ['/ecommerce/detail-page', '超能详情'],
];
const VIDEO_ENTRIES: [string, string][] = [['/media/image-to-video', '商品视频']];
const PROCESS_ENTRIES: [string, string][] = [
  ['/ecommerce/expand', '智能拓图'],
  ['/ecommerce/inpaint', '局部修复'],
  ['/ecommerce/white-background', '白底图'],
];

const DEV_ENTRIES: [string, string, boolean][] = [
  ['/tasks', '任务管理', false],
  ['/drawing-engine', '绘图引擎', false],
  ['/points-history', '珀币流水', true],
  ['/admin/api-keys', 'API-Key管理', false],
  ['/model-config', '模型配置', false],
  ['/admin/task-types', '任务系数', false],
  ['/admin/billing-rules', '计费规则', false],
  ['/admin/points', '账户充值', false],
  ['/admin/function-entries', '功能开关', false],
  ['/admin/standard-templates', '提示词模版', false],
  ['/admin/announcements', '公告管理', false],
  ['/admin/subscription-plans', '套餐管理', false],
  ['/admin/publish-update', '更新软件版本', false],
  ['/admin/system-status', '系统状态', true],
];

/** A group's label before a shop is chosen: the hint goes on a second, smaller line so that the
 *  224 px menu shows all of it. */
function needsShopLabel(name: string) {
  return (
    <span className="menu-label-needs-shop">
      {name}
      <span className="menu-label-hint">（请先选择店铺）</span>
    </span>
  );
}

const NEEDS_SHOP_CLASS = 'menu-item-needs-shop';

function groupLabel(name: string, ready: boolean) {
  return ready ? { label: name } : { label: needsShopLabel(name), className: NEEDS_SHOP_CLASS };
}

function quickEntries(list: [string, string][], input: MenuInput): Item[] {
  const items: Item[] = [];
  for (const [key, label] of list) {
    if (!isEntryOpen(key, input.map, input.isAdmin)) continue;
    const badge = entryBadge(key, input.map, input.isAdmin);
    items.push({
      key,
      label: badge ? <span style={{ color: '#1677ff' }}>{'  ' + label + '  🔵' + badge}</span> : '  ' + label,
    });
  }
  return items;
}

/** The sub-menu an administrator keeps open without a shop. */
export const ADMIN_GROUP_KEY = 'dev-tools';

export function buildMenuItems(input: MenuInput): Item[] {
  const { ready, isAdmin } = input;
  const items: Item[] = [
    // Without a shop a click answers with the hint and stays where it is (see the menu navigation).
    { key: '/home', icon: <HomeOutlined />, label: '首页' },
    { key: '/projects', icon: <ShopOutlined />, label: '店铺列表' },
    { key: '/all-power-drawing', icon: <BgColorsOutlined />, label: '全能绘图', disabled: !ready },
  ];
  if (ready) {
    items.push({
      key: 'ecommerce-quick',
      icon: <ThunderboltOutlined />,
      label: '电商快捷',
      children: [
        { type: 'group', key: 'group-image', label: '🖼️ 图片创作', children: quickEntries(IMAGE_ENTRIES, input) },
        { type: 'group', key: 'group-video', label: '🎬 视频制作', children: quickEntries(VIDEO_ENTRIES, input) },
        { type: 'group', key: 'group-process', label: '🛠️ 图片处理', children: quickEntries(PROCESS_ENTRIES, input) },
      ],
    });
  } else {
    items.push({ key: 'ecommerce-quick', icon: <ThunderboltOutlined />, ...groupLabel('电商快捷', false), disabled: true });
  }
  items.push({
    key: 'assets-manage',
    icon: <FolderOpenOutlined />,
    ...groupLabel('成果管理', ready),
    disabled: !ready,
    children: [
      { key: '/materials', icon: <PictureOutlined />, label: '素材库' },
      { key: '/library', icon: <AppstoreOutlined />, label: '作品库' },
      { key: '/gallery', icon: <PictureOutlined />, label: '功能库' },
    ],
  });
  items.push({
    key: 'system',
    icon: <SettingOutlined />,
    ...groupLabel('系统管理', ready),
    disabled: !ready,
    children: [
      { key: '/usage-stats', icon: <DashboardOutlined />, label: '消费与套餐', disabled: !ready },
      { key: '/client-update', icon: <CloudUploadOutlined />, label: '客户端更新', disabled: !ready },
    ],
  });
  if (isAdmin) {
    items.push({
      key: ADMIN_GROUP_KEY,
      icon: <ToolOutlined />,
      ...groupLabel('开发工具', ready),
      // Disabled without a shop, but kept open by the side menu so that 珀币流水 and 系统状态 stay
      // reachable.
      disabled: !ready,
      children: DEV_ENTRIES.map(([key, label, alwaysEnabled]) => ({
        key,
        label,
        disabled: alwaysEnabled ? false : !ready,
      })),
    });
  }
  return items;
}
