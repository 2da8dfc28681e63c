// Pixel sizes of the aspect ratios at the three resolution tiers.

export const RATIO_SIZE_TABLE: Readonly<Record<string, readonly string[]>> = Object.freeze({
  '1:1': ['1024x1024', '2048x2048', '2880x2880'],
  '16:9': ['1280x720', '2048x1152', '3840x2160'],
  '9:16': ['720x1280', '1152x2048', '2160x3840'],
  '4:3': ['1152x864', '2304x1728', '3264x2448'],
  '3:4': ['864x1152', '1728x2304', '2448x3264'],
  '3:2': ['1536x1024', '2048x1360', '3504x2336'],
  '2:3': ['1024x1536', '1360x2048', '2336x3504'],
  '5:4': ['1120x896', '2240x1792', '3200x2560'],
  '4:5': ['896x1120', '1792x2240', '2560x3200'],
  '21:9': ['1456x624', '2912x1248', '3840x1648'],
  '9:21': ['624x1456', '1248x2912', '1648x3840'],
  '1:3': ['688x2048', '1280x3840'],
  '3:1': ['2048x688', '3840x1280'],
  '2:1': ['1536x768', '3072x1536', '3840x1920'],
  '1:2': ['768x1536', '1536x3072', '1920x3840'],
});

/** Tier index of a resolution word: 1k/small first, 2k/medium second (default), 4k/large third. */
export function tierIndex(resolution: unknown): number {
  const w = String(resolution ?? '').trim().toLowerCase();
  if (w === '1k' || w === 'small') return 0;
  if (w === '4k' || w === 'large') return 2;
  return 1;
}

/** The table's "WxH" entry for a ratio and resolution (capped at the row's last), or null. */
export function ratioTableSize(ratio: string, resolution: unknown): { size: string; width: number; height: number } | null {
  const row = RATIO_SIZE_TABLE[ratio];
  if (!row) return null;
  const size = row[Math.min(tierIndex(resolution), row.length - 1)];
  const [w, h] = size.split('x').map(Number);
  return { size, width: w, height: h };
}

/** Base sizes of the ratios, used where the tier table gives no size; scaled by the resolution word. */
export const RATIO_BASE_SIZES: Readonly<Record<string, readonly [number, number]>> = Object.freeze({
  '1:1': [1024, 1024],
  '16:9': [1920, 1080],
  '9:16': [1080, 1920],
  '4:3': [1024, 768],
  '3:4': [768, 1024],
  '3:2': [1536, 1024],
  '2:3': [1024, 1536],
  '5:4': [1280, 1024],
  '4:5': [1024, 1280],
  '21:9': [2560, 1080],
  '9:21': [1080, 2560],
  '1:3': [512, 1536],
  '3:1': [1536, 512],
  '2:1': [2048, 1024],
  '1:2': [1024, 2048],
});

export function resolutionFactor(resolution: unknown): number {
  const word = String(resolution ?? '').trim().toUpperCase();
  return word === '2K' ? 2 : word === '4K' ? 4 : 1;
}

/** A ratio's base size (1024x1024 when unknown) scaled by the resolution word. */
export function ratioBaseSize(ratio: string, resolution: unknown): { width: number; height: number } {
  const [w, h] = RATIO_BASE_SIZES[ratio] ?? [1024, 1024];
  const factor = resolutionFactor(resolution);
  return { width: w * factor, height: h * factor };
}
