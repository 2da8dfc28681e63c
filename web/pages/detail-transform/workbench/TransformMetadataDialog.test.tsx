import '../../../services/testing/domShims';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { addImageMetadata } from '../../../services/files/pngMetadata';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { encodePng } from '../../../services/testing/pngFixture';
import { TransformMetadataDialog } from './TransformMetadataDialog';
import type { TransformSlot } from './slots';

afterEach(cleanup);

const ROOT = '/shops/meta-dialog';
const FOLDER = 'gallery/xiangqingye-fuke';

function slotWith(fileName: string, status = 'success'): TransformSlot {
  return {
    positionId: 'page-2',
    positionLabel: '第2页 场景展示｜融入日常生活',
    taskId: 12,
    status,
    currentVersion: 1,
    prompt: '旧提示词',
    versions: [
      { url: 'blob:a', createdAt: '2026-01-01T00:00:00Z', prompt: '第一版提示词' },
      { url: 'blob:b', createdAt: '2026-01-01T00:01:00Z', prompt: '第二版提示词', fileName, localPath: `${ROOT}/功能图/详情页-复刻/${fileName}`, metadata: { promptMode: 'replica' } },
    ],
  };
}

describe('the metadata dialog of an output page', () => {
  it('shows the page summary and the text chunks read from the saved file', async () => {
    const files = new MemoryShopFiles();
    const png = addImageMetadata(encodePng({ width: 2, height: 2, pixels: new Uint8Array(16) }), {
      prompt: '文件里的提示词',
      taskType: 'detail_page_replica',
      promptMode: 'replica',
      group_id: 'repl-1700000000000-abc123',
      position_id: 'page-2',
    });
    files.put(ROOT, FOLDER, 'set-page-2.png', png);
    render(<TransformMetadataDialog slot={slotWith('set-page-2.png')} root={ROOT} folder={FOLDER} files={files} onClose={() => {}} />);

    expect(screen.getByText('元数据 - 第2页 场景展示｜融入日常生活')).toBeTruthy();
    const summary = screen.getByTestId('transform-meta');
    expect(summary.textContent).toContain('位置：第2页 场景展示｜融入日常生活');
    expect(summary.textContent).toContain('状态：已完成');
    expect(summary.textContent).toContain('版本数：2');

    const meta = await screen.findByTestId('set-metadata');
    expect(meta.textContent).toContain('文件里的提示词');
    expect(meta.textContent).not.toContain('第二版提示词');
    expect(meta.textContent).toContain('repl-1700000000000-abc123');
    expect(meta.textContent).toContain('detail_page_replica');
  });

  it('shows the current version prompt and says the file holds no metadata when the page has no readable saved file', async () => {
    const files = new MemoryShopFiles();
    files.put(ROOT, FOLDER, 'photo.jpg', Uint8Array.from([255, 216, 255, 224]));
    for (const name of ['photo.jpg', 'missing.png', '../outside.png']) {
      render(<TransformMetadataDialog slot={slotWith(name, 'failed')} root={ROOT} folder={FOLDER} files={files} onClose={() => {}} />);
      await waitFor(() => expect(screen.getByText(/该图片不包含元数据/)).toBeTruthy());
      expect(screen.getByTestId('transform-meta').textContent).toContain('状态：生成失败');
      expect(screen.getByText('第二版提示词')).toBeTruthy();
      expect(screen.queryByTestId('set-metadata')).toBeNull();
      cleanup();
    }
  });
});
