import { useCallback, useMemo } from 'react';
import { useStore } from './store';

/**
 * Capability questions about one model. The matrix is keyed by model name; without an argument
 * the selected drawing model (an id) is looked up among the model configurations for its name.
 */
export function useModelCapabilities(modelName?: string) {
  const selected = useStore((s) => s.selectedDrawingModel);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const matrix = useStore((s) => s.capabilityMatrix);

  const name = useMemo(() => {
    if (modelName) return modelName;
    const byId = modelConfigs.find((m) => String(m.id) === String(selected));
    return (byId?.model_name ?? byId?.modelName ?? selected) || '';
  }, [modelName, modelConfigs, selected]);

  const capabilities = useMemo(() => (Array.isArray(matrix[name]) ? matrix[name] : []), [matrix, name]);
  const checkCapability = useCallback((c: string) => capabilities.includes(c), [capabilities]);
  const checkCapabilities = useCallback(
    (list: string[]) => Object.fromEntries(list.map((c) => [c, capabilities.includes(c)])) as Record<string, boolean>,
    [capabilities],
  );
  const getCapabilities = useCallback(() => capabilities, [capabilities]);

  return {
    modelName: name,
    checkCapability,
    checkCapabilities,
    getCapabilities,
    capabilities,
    supports: checkCapability,
    supportsText2img: capabilities.includes('text2img'),
    supportsImg2img: capabilities.includes('img2img'),
    supportsInpainting: capabilities.includes('inpainting'),
    supportsOutpainting: capabilities.includes('outpainting'),
    supportsControlNet: capabilities.includes('controlnet'),
    supportsUpscale: capabilities.includes('upscale'),
    supportsVary: capabilities.includes('vary'),
    supportsRemoveBg: capabilities.includes('removebg'),
    supportsVideo: capabilities.includes('text2video') || capabilities.includes('img2video'),
  };
}
