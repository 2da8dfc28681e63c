// The try-on action area: the image analysis and generate, or in folder batch mode submit and stop
// with the batch progress; the reason a run is held back under the buttons.
import { Button, Progress, Space, Tooltip } from 'antd';
import { progressLine } from '../batchRunner';
import type { FolderBatchActions } from '../useFolderBatchActions';

export interface TryonActionsProps {
  batchMode: boolean;
  folder: FolderBatchActions;
  validation: string;
  pictures: number;
  price: string;
  generating: boolean;
  onGenerate: () => void;
  analysing: boolean;
  analysisPrice: string;
  onAnalyse: () => void;
}

export function TryonActions({ batchMode, folder, validation, pictures, price, generating, onGenerate, analysing, analysisPrice, onAnalyse }: TryonActionsProps) {
  const { batch, running } = folder;
  return (
    <>
      <Space wrap>
        <Tooltip title={batchMode ? '文件夹批量模式为全自动，无需图片分析（参考模特会在提交时自动提取人物 DNA）' : ''}>
          <Button loading={analysing} disabled={Boolean(validation) || batchMode} onClick={onAnalyse} data-testid="tryon-analyze">
            图片分析（{analysisPrice}）
          </Button>
        </Tooltip>
        {batchMode ? (
          <>
            <Button type="primary" disabled={Boolean(validation) || running} loading={running} onClick={folder.start} data-testid="tryon-batch-submit">
              {running && batch.progress ? `批量提交中 ${batch.progress.done}/${batch.progress.total}` : `批量提交 ${pictures} 张 / ${price}`}
            </Button>
            {running && (
              <Button size="small" danger onClick={folder.stop}>
                停止
              </Button>
            )}
          </>
        ) : (
          <Button type="primary" disabled={Boolean(validation)} loading={generating} onClick={onGenerate} data-testid="tryon-generate">
            生成展示图（{pictures} 张 / {price}）
          </Button>
        )}
      </Space>
      {validation && (
        <div style={{ color: '#ff4d4f', fontSize: 12 }} data-testid="tryon-validation">
          {validation}
        </div>
      )}
      {batchMode && (batch.progress || batch.resultLine) && (
        <div data-testid="tryon-batch-progress">
          {batch.progress && (
            <>
              <Progress percent={Math.round((batch.progress.done / Math.max(1, batch.progress.total)) * 100)} status={batch.progress.phase === 'dna' ? 'active' : undefined} size="small" />
              <span style={{ fontSize: 12 }}>{progressLine(batch.progress)}</span>
            </>
          )}
          {batch.resultLine && <div style={{ fontSize: 12, color: batch.resultLine.startsWith('余额') ? '#ff4d4f' : undefined }}>{batch.resultLine}</div>}
        </div>
      )}
    </>
  );
}
