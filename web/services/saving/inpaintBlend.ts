// An inpaint result as it is saved: the service's picture, brought to the submitted size, kept
// only inside the mask, the submitted picture elsewhere, then brought back to the source's own size.
import { pixelsAt, pngAt } from './inpaintCanvas';

export interface BlendInputs {
  /** The picture as submitted (its staged address or shop path), at the submit size. */
  source: string;
  /** The mask as submitted (staged address), white where the service redraws. */
  mask: string;
  submit: { width: number; height: number };
  natural: { width: number; height: number };
}

/** In place: where the mask's red exceeds 128 the result stays, elsewhere the original returns. */
export function blendMasked(result: Uint8ClampedArray, original: Uint8ClampedArray, mask: Uint8ClampedArray): void {
  if (result.length !== original.length || result.length !== mask.length) throw new Error('尺寸不一致');
  for (let i = 0; i < result.length; i += 4) {
    if (mask[i] > 128) continue;
    result[i] = original[i];
    result[i + 1] = original[i + 1];
    result[i + 2] = original[i + 2];
    result[i + 3] = original[i + 3];
  }
}

/**
 * The saved picture from the service's result and the submitted picture and mask. A blend that
 * fails keeps the raw result, brought back to the source's size where that works.
 */
export async function blendInpaint(result: Uint8Array, source: Uint8Array, mask: Uint8Array, b: Pick<BlendInputs, 'submit' | 'natural'>): Promise<Uint8Array> {
  const { width: sw, height: sh } = b.submit;
  const { width: nw, height: nh } = b.natural;
  let px: Uint8ClampedArray;
  try {
    px = await pixelsAt(result, sw, sh);
  } catch (e) {
    console.warn('[InpaintEditor] mask 外原图合成失败，保留原结果:', e);
    return result;
  }
  try {
    blendMasked(px, await pixelsAt(source, sw, sh), await pixelsAt(mask, sw, sh));
  } catch (e) {
    console.warn('[InpaintEditor] mask 外原图合成失败，保留原结果:', e);
  }
  try {
    return await pngAt(px, sw, sh, nw, nh);
  } catch (e) {
    console.warn('[InpaintEditor] 结果回缩失败，保留原结果:', e);
    return pngAt(px, sw, sh, sw, sh);
  }
}
