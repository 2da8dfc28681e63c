// Size picker that follows the chosen drawing model's size mode, and the mapping of a size
// choice onto the model's own request field names.

import { Select, Space } from 'antd';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { getModelOption, getResolutionOptions, SIZE_MODES, type ModelOption, type SizeConfig } from '../../services/models/modelsConfig';
import { RATIO_SIZE_TABLE, tierIndex } from '../../services/tasks/sizeFields';

export { RATIO_SIZE_TABLE };

export interface SizeSelection {
  ratio?: string;
  resolution?: string;
  sizeOption?: string;
  customWidth?: number;
  customHeight?: number;
}

export interface GlobalSizeSelectorProps {
  modelId?: string | number | null;
  onSizeChange?: (value: SizeSelection) => void;
  defaultRatio?: string;
  /** The page's own size, shown when it changes without a model change (a loaded set). */
  value?: SizeSelection;
  /** The page came back with its own size (its memory, a run shown again): the first report keeps it where the model offers it. */
  keepValue?: boolean;
}

const FALLBACK_RATIOS = ['1:1', '3:4', '4:3', '16:9', '9:16', '3:2', '2:3'];
const SELECT_RATIOS = ['1:1', '16:9', '9:16', '4:3', '3:4', '3:2', '2:3'];
const FALLBACK_RESOLUTIONS = ['1K', '2K', '4K'];

/** Hidden models count too: a page may have been given one. */
export function findSizeModel(modelId: string | number | null | undefined): ModelOption | undefined {
  if (modelId === null || modelId === undefined || String(modelId).trim() === '') return undefined;
  return getModelOption(modelId, true) ?? getModelOption(modelId);
}

/**
 * The size a model starts at, or undefined when the model has no size configuration. `kept` is
 * the page's size before the model changed: what of it the model offers stays.
 */
export function initialSizeFor(config: SizeConfig | undefined, defaultRatio: string | undefined, forced?: string, kept?: SizeSelection): SizeSelection | undefined {
  if (!config) return undefined;
  if (config.mode === SIZE_MODES.RATIO_RESOLUTION) {
    const ratios = config.ratios;
    const offered = (r: string | undefined): r is string => !!r && ratios.includes(r);
    const keptResolution = kept?.resolution && config.resolutions.includes(kept.resolution) ? kept.resolution : undefined;
    const ratio = offered(kept?.ratio)
      ? kept.ratio
      : offered(defaultRatio)
        ? defaultRatio
        : ratios.includes('auto')
          ? 'auto'
          : ratios.includes('1:1')
            ? '1:1'
            : ratios[0] ?? '1:1';
    return { ratio, resolution: forced ?? keptResolution ?? config.resolutions[0] ?? '2K' };
  }
  if (config.mode === SIZE_MODES.FIXED_OPTIONS) return { sizeOption: config.options[0]?.value ?? '1024x1024' };
  return { ratio: '1:1', resolution: '2K' };
}

export function GlobalSizeSelector({ modelId, onSizeChange, defaultRatio, value, keepValue }: GlobalSizeSelectorProps) {
  const [ratio, setRatio] = useState('1:1');
  const [resolution, setResolution] = useState('2K');
  const [sizeOption, setSizeOption] = useState('1024x1024');
  const report = useRef(onSizeChange);
  report.current = onSizeChange;

  const model = useMemo(() => findSizeModel(modelId), [modelId]);
  const config = model?.sizeConfig;
  const forced = useMemo(() => (model ? getResolutionOptions(model.id).forcedResolution : undefined), [model]);

  // Reported before the page paints: a page that prices its size would otherwise show, for one
  // frame, the price of its own default size instead of the model's. The first report starts the
  // page at its default (at its own size when it came back with one); a later model change (a loaded set, the seller's pick) keeps the page's
  // own size where the new model offers it.
  const shown = useRef(value);
  shown.current = value;
  const reported = useRef(false);
  useLayoutEffect(() => {
    const start = initialSizeFor(config, defaultRatio, forced, reported.current || keepValue ? shown.current : undefined);
    if (!start) return;
    reported.current = true;
    if (start.sizeOption !== undefined) setSizeOption(start.sizeOption);
    if (start.ratio !== undefined) setRatio(start.ratio);
    if (start.resolution !== undefined) setResolution(start.resolution);
    report.current?.(start);
    // a new model resets the choice; the default ratio only matters at that moment
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [modelId, config]);
  useEffect(() => {
    if (value?.ratio) setRatio(value.ratio);
    if (value?.resolution) setResolution(value.resolution);
  }, [value?.ratio, value?.resolution]);

  if (config?.mode === SIZE_MODES.FIXED_OPTIONS) {
    return (
      <Select
        style={{ minWidth: 130 }}
        placeholder="尺寸"
        value={sizeOption}
        options={config.options.map((o) => ({ label: o.label || o.value, value: o.value }))}
        onChange={(v: string) => {
          setSizeOption(v);
          onSizeChange?.({ sizeOption: v });
        }}
      />
    );
  }

  const ratioResolution = !config || config.mode === SIZE_MODES.RATIO_RESOLUTION;
  const ratios = config ? (config.ratios.length ? config.ratios : SELECT_RATIOS) : FALLBACK_RATIOS;
  const resolutions = config ? (config.resolutions.length ? config.resolutions : FALLBACK_RESOLUTIONS) : FALLBACK_RESOLUTIONS;
  const disabledResolutions = new Set(model ? disabledResolutionsOf(model) : []);

  return (
    <Space size={6}>
      <Select
        style={{ minWidth: 80 }}
        placeholder="比率"
        value={ratio}
        disabled={!ratioResolution}
        options={ratios.map((r) => ({ label: r, value: r, disabled: !ratioResolution }))}
        onChange={(v: string) => {
          if (!ratioResolution) return;
          setRatio(v);
          onSizeChange?.({ ratio: v, resolution });
        }}
      />
      <Select
        style={{ minWidth: 64 }}
        placeholder="尺寸"
        value={resolution}
        disabled={!ratioResolution}
        options={resolutions.map((r) => ({
          label: r,
          value: r,
          disabled: !ratioResolution || disabledResolutions.has(r.toUpperCase()),
        }))}
        onChange={(v: string) => {
          if (!ratioResolution) return;
          setResolution(v);
          onSizeChange?.({ ratio, resolution: v });
        }}
      />
    </Space>
  );
}

/** Resolutions the 1K-only rule disables for this model (upper case). */
function disabledResolutionsOf(model: ModelOption): string[] {
  return getResolutionOptions(model.id)
    .resolutionOptions.filter((o) => o.disabled)
    .map((o) => o.value.toUpperCase());
}

/**
 * The size choice under the model's own request field names; empty for an unknown model or
 * one without size configuration. A field is written only when both name and value exist.
 */
export function buildSizeSubmitFields(modelId: string | number | null | undefined, value: SizeSelection): Record<string, string | number> {
  const model = findSizeModel(modelId);
  if (!model || !model.sizeConfig) return {};
  const fields = model.submitFields as Record<string, unknown>;
  const name = (k: string) => (typeof fields[k] === 'string' && (fields[k] as string) !== '' ? (fields[k] as string) : undefined);
  const out: Record<string, string | number> = {};
  const put = (key: string | undefined, v: string | number | undefined) => {
    if (key && v !== undefined && v !== '') out[key] = v;
  };
  switch (model.sizeConfig.mode) {
    case SIZE_MODES.RATIO_RESOLUTION: {
      put(name('ratio'), value.ratio);
      put(name('resolution'), value.resolution);
      const sizeName = name('size');
      if (sizeName && value.ratio && value.resolution) {
        const row = Object.prototype.hasOwnProperty.call(RATIO_SIZE_TABLE, value.ratio) ? RATIO_SIZE_TABLE[value.ratio] : undefined;
        if (row) put(sizeName, row[Math.min(tierIndex(value.resolution), row.length - 1)]);
      }
      break;
    }
    case SIZE_MODES.FIXED_OPTIONS:
      put(name('size'), value.sizeOption);
      break;
    default:
      put(name('width'), value.customWidth);
      put(name('height'), value.customHeight);
  }
  return out;
}
