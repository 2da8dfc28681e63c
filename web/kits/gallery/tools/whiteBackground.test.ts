import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { encodePng, solidImage } from '../../../services/testing/pngFixture';
import { bytesToBase64 } from '../../../services/files/downloadFile';
import type { TaskSubmission } from '../../../services/tasks/submitTask';

const uploads: File[] = [];
let uploadAnswer: { success: true; image: { url: string } } | { success: false; error: string };
vi.mock('../../../services/files/uploadReferenceImage', () => ({
  uploadReferenceImage: vi.fn(async (file: File) => {
    uploads.push(file);
    return uploadAnswer;
  }),
}));
const submissions: TaskSubmission[] = [];
vi.mock('../../../services/tasks/submitTask', () => ({
  submitTask: vi.fn(async (sub: TaskSubmission) => {
    submissions.push(sub);
    return { taskId: 70 + submissions.length, pointsConsumed: 6 };
  }),
}));

import { useStore } from '../../../shell/store';
import { submitItem } from '../../../pages/white-background/generation';
import { submitWhiteBg, whiteBgSavePlan } from './whiteBackground';

const SOURCE = `data:image/jpeg;base64,${bytesToBase64(Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]))}`;
const PNG_SOURCE = `data:image/png;base64,${bytesToBase64(encodePng(solidImage(2, 2)))}`;

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  uploads.length = 0;
  submissions.length = 0;
  uploadAnswer = { success: true, image: { url: 'data:image/png;base64,UP' } };
  useStore.setState({ runningTasks: [], selectedDrawingModel: 'draw-b', currentProject: { rootPath: '/shops/s1', name: '店' } } as never);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

// The two callers of one road: the page names the upload after the source, sends no model and
// owns its tasks; the gallery tool keeps its own file name and the drawing model its price label shows.
const callers = [
  ['the white-background page', SOURCE, () => submitItem({ sourceUrl: SOURCE, sourceName: '保温杯.jpg', prompt: 'P' }, 0), '[白底图]', '保温杯.jpg', 'image/jpeg', undefined, 'white-background'],
  ['the page, a source without a name', PNG_SOURCE, () => submitItem({ sourceUrl: PNG_SOURCE, sourceName: '', prompt: 'P' }, 0), '[白底图]', 'image.png', 'image/png', undefined, 'white-background'],
  ['the gallery tool', SOURCE, () => submitWhiteBg(SOURCE, 'P', 0, whiteBgSavePlan('/shops/s1', '杯_baidi.png')), '[WhiteBg]', 'source.jpeg', 'image/jpeg', 'draw-b', undefined],
] as const;

describe('one white-background task', () => {
  it.each(callers)('%s uploads the source and submits its body', async (_who, _source, run, _tag, fileName, type, model, page) => {
    const r = await run();
    expect(uploads.map((f) => [f.name, f.type])).toEqual([[fileName, type]]);
    expect(submissions).toEqual([
      {
        taskType: 'white_background',
        prompt: 'P',
        ...(model ? { model } : {}),
        sizeValue: { ratio: 'auto' },
        extra: { image_url: 'data:image/png;base64,UP', quality: 'high' },
        ...(page ? { page } : {}),
        savePlan: { kind: 'file', root: '/shops/s1', category: 'materials/白底图', fileName: page ? expect.stringMatching(/^material_\d+\.png$/) : '杯_baidi.png' },
      },
    ]);
    expect(r).toEqual({ taskId: 71, points: 6 });
    expect(useStore.getState().runningTasks[0]).toMatchObject({ id: 71, taskType: 'white_background', taskNo: expect.stringMatching(/^WBG-\d+-0$/) });
  });

  it.each(callers)('%s submits the source itself when the upload fails, under its own log tag', async (_who, source, run, tag) => {
    uploadAnswer = { success: false, error: '图片过大' };
    await run();
    expect(warn).toHaveBeenCalledWith(`${tag} 上传图片失败，尝试直接提交:`, '图片过大');
    expect(submissions[0].extra).toEqual({ image_url: source, quality: 'high' });
  });
});
