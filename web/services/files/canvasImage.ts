// The one road by which pages load a picture they draw on a canvas (or measure first): always
// an anonymous CORS request. A picture fetched once in another mode may be answered from the
// cache in that mode, and the canvas would refuse or taint it ("图片加载失败" on a crop).

export function loadCanvasImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('图片加载失败'));
    img.src = src;
  });
}

/** A canvas of the picture's natural size with the picture drawn on it; null without a 2D context. */
export function imageCanvas(img: HTMLImageElement): HTMLCanvasElement | null {
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  ctx.drawImage(img, 0, 0);
  return canvas;
}

/** The natural size of a picture; undefined when it cannot be loaded or has no size. */
export async function loadImageSize(src: string): Promise<{ width: number; height: number } | undefined> {
  try {
    const img = await loadCanvasImage(src);
    return img.naturalWidth > 0 && img.naturalHeight > 0 ? { width: img.naturalWidth, height: img.naturalHeight } : undefined;
  } catch {
    return undefined;
  }
}
