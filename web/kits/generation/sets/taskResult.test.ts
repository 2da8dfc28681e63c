import { describe, expect, it } from 'vitest';
import { UNREACHABLE_RESULT, taskImageBytes, taskImageOf } from './taskResult';

const PNG_B64 = 'iVBORw0KGgo=';
const remote = 'https://results.example/1.png';
const fetched = Uint8Array.from([1, 2, 3]);
const ok = async () => fetched;
const down = async () => {
  throw new Error('offline');
};

describe('the picture of a finished drawing task', () => {
  it.each([
    ['the remote address comes first', { resultData: { imageUrls: [remote], base64Data: [PNG_B64] } }, remote],
    ['then the result address', { resultUrl: remote }, remote],
    ['else the inline image as a PNG data address', { resultData: { base64Data: ['', PNG_B64] } }, 'data:image/png;base64,' + PNG_B64],
    ['nothing at all', {}, ''],
  ])('%s', (_n, task, image) => {
    expect(taskImageOf(task)).toBe(image);
  });

  it('takes the fetched bytes, else the inline copy, else names the unreachable proxy', async () => {
    expect(await taskImageBytes({ resultData: { imageUrls: [remote], base64Data: [PNG_B64] } }, ok)).toBe(fetched);
    const inline = await taskImageBytes({ resultData: { imageUrls: [remote], base64Data: [PNG_B64] } }, down);
    expect([...inline.slice(0, 4)]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    await expect(taskImageBytes({ resultData: { imageUrls: [remote] } }, down)).rejects.toThrow(UNREACHABLE_RESULT);
    await expect(taskImageBytes({}, down)).rejects.toThrow(UNREACHABLE_RESULT);
  });
});
