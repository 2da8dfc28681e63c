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
import { entryBadge, isEntryOpen, menuRows, type MenuGroup, type MenuIcon } from './routeTable';

type Item = Required<MenuProps>['items'][number];

export interface MenuInput {
  ready: boolean;
  isAdmin: boolean;
  map: Record<string, boolean>;
}

const ICONS: Record<MenuIcon, JSX.Element> = {
  home: <HomeOutlined />,
  shop: <ShopOutlined />,
  drawing: <BgColorsOutlined />,
  picture: <PictureOutlined />,
  works: <AppstoreOutlined />,
  usage: <DashboardOutlined />,
  update: <CloudUploadOutlined />,
};

/** The plain items of a group: icon and label from the route table, greyed out without a shop where the row says so. */
function plainItems(group: MenuGroup, ready: boolean): Item[] {
  return menuRows(group).map(({ path, place }) => ({
    key: path,
    ...(place.icon ? { icon: ICONS[place.icon] } : {}),
    label: place.label,
    ...(place.needsShop ? { disabled: !ready } : {}),
  }));
}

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

function quickEntries(group: MenuGroup, input: MenuInput): Item[] {
  const items: Item[] = [];
  for (const { path: key, place } of menuRows(group)) {
    const label = place.label;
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
  // Without a shop a click on 首页 answers with the hint and stays where it is (see the menu navigation).
  const items: Item[] = plainItems('top', ready);
  if (ready) {
    items.push({
      key: 'ecommerce-quick',
      icon: <ThunderboltOutlined />,
      label: '电商快捷',
      children: [
        { type: 'group', key: 'group-image', label: '🖼️ 图片创作', children: quickEntries('image', input) },
        { type: 'group', key: 'group-video', label: '🎬 视频制作', children: quickEntries('video', input) },
        { type: 'group', key: 'group-process', label: '🛠️ 图片处理', children: quickEntries('process', input) },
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
    children: plainItems('assets', ready),
  });
  items.push({
    key: 'system',
    icon: <SettingOutlined />,
    ...groupLabel('系统管理', ready),
    disabled: !ready,
    children: plainItems('system', ready),
  });
  if (isAdmin) {
    items.push({
      key: ADMIN_GROUP_KEY,
      icon: <ToolOutlined />,
      ...groupLabel('开发工具', ready),
      // Disabled without a shop, but kept open by the side menu so that 珀币流水 and 系统状态 stay
      // reachable.
      disabled: !ready,
      children: menuRows('dev').map(({ path, place }) => ({
        key: path,
        label: place.label,
        disabled: place.always ? false : !ready,
      })),
    });
  }
  return items;
}
