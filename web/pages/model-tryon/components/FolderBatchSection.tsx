// The folder batch switch of the multi-product mode and, when on, the folder path with "浏览".
import { FolderOpenOutlined } from '@ant-design/icons';
import { Button, Input, Space, Switch } from 'antd';
import styles from '../../../kits/generation/ModelLibrary.module.css';
import { setFolderPath } from '../folderBatch';
import type { FolderBatchActions } from '../useFolderBatchActions';

export function FolderBatchSection({ folder }: { folder: FolderBatchActions }) {
  const { batch, scanTyped } = folder;
  return (
    <div className={styles.section} data-testid="tryon-folder">
      <Space align="start">
        <Switch size="small" checked={batch.enabled} disabled={folder.running} onChange={folder.switchBatch} data-testid="tryon-folder-switch" />
        <span style={{ fontSize: 12 }}>文件夹批量模式（一个文件夹内每张商品图生成 1 个任务，每批 20 张自动提交）</span>
      </Space>
      {batch.enabled && (
        <Space.Compact style={{ width: '100%', marginTop: 6 }}>
          <Input
            size="small"
            placeholder="商品文件夹路径"
            value={batch.folderPath}
            allowClear
            onChange={(e) => {
              setFolderPath(e.target.value);
              if (e.target.value === '') void scanTyped('');
            }}
            onBlur={(e) => void scanTyped(e.target.value)}
            onPressEnter={(e) => void scanTyped((e.target as HTMLInputElement).value)}
            data-testid="tryon-folder-path"
          />
          <Button size="small" icon={<FolderOpenOutlined />} loading={batch.scanning} onClick={() => void folder.browse()} data-testid="tryon-folder-browse">
            浏览
          </Button>
        </Space.Compact>
      )}
    </div>
  );
}
