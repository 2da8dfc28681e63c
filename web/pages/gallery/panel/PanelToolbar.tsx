// The panel's top: the tabs (unless a library fixes one), the selection buttons, silent mode,
// the search and the category, and the path of the open sub-folder.
import { Button, Input, Select, Space, Tabs, Tooltip, Typography } from 'antd';
import { ALL, TAB_LABELS, type PanelTab } from '../../../kits/gallery/galleryConstants';
import type { EntryTools } from './useEntryTools';
import type { PanelView } from './usePanelView';

const TABS: PanelTab[] = ['gallery', 'materials', 'works', 'other'];

export interface PanelToolbarProps {
  view: PanelView;
  tools: EntryTools;
  showTabs: boolean;
  onBatchDelete: () => void;
  onOpenLocation: () => void;
  onManagePaths: () => void;
}

export function PanelToolbar({ view, tools, showTabs, onBatchDelete, onOpenLocation, onManagePaths }: PanelToolbarProps) {
  const { tab, category, openSub, selectedEntries, extraPaths } = view;
  const tabItems = TABS.map((t) => ({
    key: t,
    label: t === 'other' && extraPaths.length ? `${TAB_LABELS.other} (${extraPaths.length})` : TAB_LABELS[t],
  }));
  return (
    <>
      {showTabs && <Tabs size="small" activeKey={tab} items={tabItems} onChange={(k) => view.switchTab(k as PanelTab)} style={{ marginBottom: 0 }} />}
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8, alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}>
        <Space wrap size={6}>
          <Button size="small" onClick={view.selectAll}>
            全选
          </Button>
          <Button size="small" onClick={view.invertSelection}>
            反选
          </Button>
          <Button size="small" disabled={!tools.switches.whiteBg || selectedEntries.length === 0} onClick={() => tools.whiteBg(selectedEntries)}>
            {`批量白底图 (${selectedEntries.length})`}
          </Button>
          <Button size="small" danger disabled={selectedEntries.length === 0} onClick={onBatchDelete}>
            {`删除 (${selectedEntries.length})`}
          </Button>
          <Button size="small" disabled={selectedEntries.length !== 1} onClick={onOpenLocation}>
            打开位置
          </Button>
        </Space>
        <Space wrap size={6}>
          <Tooltip title={tools.silent ? '静默模式已开启' : '静默模式已关闭'}>
            <Button size="small" type={tools.silent ? 'primary' : 'default'} onClick={tools.toggleSilent}>
              静默
            </Button>
          </Tooltip>
          <Input.Search size="small" allowClear placeholder="搜索文件名" value={view.search} onChange={(e) => view.setSearch(e.target.value)} style={{ width: 180 }} />
          <Select
            size="small"
            value={category}
            options={view.catOptions}
            onChange={view.chooseCategory}
            style={{ minWidth: 140 }}
            aria-label="分类"
            virtual={false}
            data-testid="gallery-category"
          />
          {tab === 'other' && (
            <Button size="small" onClick={onManagePaths}>
              路径管理
            </Button>
          )}
        </Space>
      </div>
      {(openSub || category !== ALL) && (
        <div data-testid="gallery-crumbs" style={{ display: 'flex', alignItems: 'center', gap: 8, marginBottom: 6, fontSize: 13 }}>
          {openSub && (
            <Button size="small" onClick={view.goUp}>
              上一级
            </Button>
          )}
          <Typography.Text type="secondary">{`${view.categoryLabel(category)}${openSub ? ` / ${openSub}` : ''}`}</Typography.Text>
        </div>
      )}
    </>
  );
}
