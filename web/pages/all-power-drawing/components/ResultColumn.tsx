// The free drawing page's right column: the results one at a time with paging and a full view,
// the prompt the run sent, and the post-processing of the first result.
import { Button, Card, Empty, Image, Modal, Space, Spin, Tag, Typography } from 'antd';
import { useState } from 'react';
import { DrawingPostProcess } from '../../postprocess/DrawingPostProcess';
import { UnsavedMark } from '../../../services/saving';
import type { DrawingMemory } from '../state';
import type { DrawingRun } from '../useDrawingRun';

export interface ResultColumnProps {
  memory: DrawingMemory;
  run: DrawingRun;
  rootPath: string;
}

export function ResultColumn({ memory, run, rootPath }: ResultColumnProps) {
  const { resultImages, setResultImages, previewImageUrl, generationError } = memory;
  const { shown, setShown, genCtx } = run;
  const [fullView, setFullView] = useState(false);
  const current = resultImages[shown] ?? previewImageUrl;
  return (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card
        size="small"
        title={
          <Space>
            生成结果 {run.generating && <Tag icon={<Spin size="small" />}>生成中...</Tag>}
          </Space>
        }
        extra={
          <Button size="small" onClick={run.clearResults}>
            清除
          </Button>
        }
      >
        {generationError && <Typography.Text type="danger">{generationError}</Typography.Text>}
        <UnsavedMark text={run.unsaved} />
        {current ? (
          <div style={{ textAlign: 'center' }}>
            <img src={current} alt="生成结果" data-testid="result-image" style={{ maxWidth: '100%', maxHeight: 420, cursor: 'zoom-in' }} onClick={() => setFullView(true)} />
            {resultImages.length > 0 && (
              <Space style={{ marginTop: 8 }}>
                <Button size="small" disabled={shown <= 0} onClick={() => setShown((i) => i - 1)}>
                  ‹
                </Button>
                <span>
                  {shown + 1} / {resultImages.length}
                </span>
                <Button size="small" disabled={shown >= resultImages.length - 1} onClick={() => setShown((i) => i + 1)}>
                  ›
                </Button>
              </Space>
            )}
          </div>
        ) : (
          <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="生成结果将显示在这里" />
        )}
      </Card>
      {genCtx && (
        <Card size="small" title="提示词">
          <Typography.Paragraph style={{ whiteSpace: 'pre-wrap', wordBreak: 'break-all', fontSize: 12, margin: 0 }}>
            {/* An inline picture is named, not spelled out. */}
            {genCtx.pngMetadata.prompt.replace(/\[ref:data:[^\]]{40,}\]/g, '[ref:data:…]')}
          </Typography.Paragraph>
        </Card>
      )}
      <Card size="small" title="后期处理">
        <DrawingPostProcess
          imageUrl={resultImages[0] ?? previewImageUrl}
          projectRootPath={rootPath}
          saveType="work"
          onImageChange={(url) => {
            if (url && !resultImages.includes(url)) setResultImages((old) => [...old, url]);
          }}
        />
      </Card>
      <Modal open={fullView} footer={null} width="90vw" onCancel={() => setFullView(false)}>
        {current && <Image src={current} alt="原图" preview={false} style={{ width: '100%' }} />}
      </Modal>
    </Space>
  );
}
