// The engine's result column: the chosen result item with its pictures, the picture being edited,
// and the post-processing panel.

import { Button, Card, Empty, Space, Tag } from 'antd';
import { DrawingPostProcess } from '../../postprocess/DrawingPostProcess';
import { LIBRARY_OPTIONS } from '../useResultSaving';
import type { EngineMemory, GalleryItem, MemorySetter } from '../state';
import { statusColor } from './EngineSummary';
import { EngineResultView, type ResultActions } from './EngineResultView';

const statusText = (item: GalleryItem) => (item.status === 'success' ? '已完成' : item.status === 'failed' ? `失败: ${(item.error ?? '').slice(0, 50)}` : '生成中');

function ResultCard({ selected, memory, set, actions }: { selected?: GalleryItem; memory: EngineMemory; set: MemorySetter; actions: ResultActions }) {
  return (
    <Card size="small" title="生成结果" data-testid="engine-result">
      {selected ? (
        <div>
          <Space>
            <Tag color={statusColor(selected.status)}>{statusText(selected)}</Tag>
            <span>
              {selected.width}×{selected.height}
            </span>
          </Space>
          {selected.status !== 'success' && selected.status !== 'failed' && <div>AI 正在生成中...</div>}
          <EngineResultView
            images={selected.images}
            mode={memory.previewMode}
            index={memory.previewImageIndex}
            onView={(mode, i) => {
              set('previewMode', mode);
              set('previewImageIndex', i);
            }}
            libraryOptions={LIBRARY_OPTIONS}
            actions={actions}
          />
        </div>
      ) : (
        <Empty description="暂无生成结果" />
      )}
    </Card>
  );
}

interface Props {
  selected?: GalleryItem;
  memory: EngineMemory;
  set: MemorySetter;
  actions: ResultActions;
  rootPath: string;
  editImage: string;
  onClearEdit: () => void;
  onSaveEdit: () => void;
  postImage: string;
  onPostImage: (url: string) => void;
}

export function ResultColumn({ selected, memory, set, actions, rootPath, editImage, onClearEdit, onSaveEdit, postImage, onPostImage }: Props) {
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <ResultCard selected={selected} memory={memory} set={set} actions={actions} />
      {editImage && (
        <Card
          size="small"
          title={<Tag>原图</Tag>}
          extra={
            <Space>
              <Button size="small" onClick={onClearEdit}>
                清除
              </Button>
              <Button size="small" type="primary" onClick={onSaveEdit}>
                保存编辑
              </Button>
            </Space>
          }
        >
          <img src={editImage} alt="编辑图片" style={{ maxWidth: '100%' }} />
        </Card>
      )}
      <Card size="small" title="后期处理">
        <DrawingPostProcess imageUrl={postImage || selected?.images[0]} projectRootPath={rootPath} saveType="work" onImageChange={onPostImage} />
      </Card>
    </Space>
  );
}
