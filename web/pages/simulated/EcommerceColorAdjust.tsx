// 智能调色: presets and sliders for brightness, contrast, saturation and colour temperature.
import { Button, Slider, Space, Tag, Typography } from 'antd';
import { useState } from 'react';
import { usePageMemory } from '../../shell/pageMemory';
import { adjustFilter } from '../postprocess/imageCut';
import { COLOR_ADJUST_HELP } from './helpTexts';
import { DropBox, SimulatedLayout } from './SimulatedLayout';
import { ResultImage, UploadButton, useSingleImageTool } from './singleImageTool';

const PAGE_KEY = 'color-adjust';

/** Each preset as slider values: brightness, contrast, saturation, temperature. */
export const COLOR_PRESETS = [
  { key: 'original', label: '原图', b: 100, c: 100, s: 100, t: 0 },
  { key: 'warm', label: '暖色调', b: 104, c: 102, s: 110, t: 25 },
  { key: 'cool', label: '冷色调', b: 102, c: 104, s: 95, t: -25 },
  { key: 'vivid', label: '高饱和', b: 102, c: 108, s: 140, t: 0 },
  { key: 'soft', label: '柔和', b: 106, c: 88, s: 90, t: 5 },
  { key: 'highContrast', label: '高对比', b: 100, c: 130, s: 105, t: 0 },
  { key: 'vintage', label: '复古', b: 96, c: 92, s: 70, t: 20 },
  { key: 'fresh', label: '清新', b: 108, c: 96, s: 112, t: -10 },
];

export function EcommerceColorAdjust() {
  const { original, result, generating, take, takeFromGallery, run, resetImages } = useSingleImageTool({ pageKey: PAGE_KEY, logTag: '智能调色', runMs: 1500, doneText: '调色完成！' });
  const [brightness, setBrightness] = useState(100);
  const [contrast, setContrast] = useState(100);
  const [saturation, setSaturation] = useState(100);
  const [temperature, setTemperature] = useState(0);
  const [selectedPreset, setSelectedPreset] = useState('original');
  usePageMemory(PAGE_KEY, {
    brightness: [brightness, setBrightness],
    contrast: [contrast, setContrast],
    saturation: [saturation, setSaturation],
    temperature: [temperature, setTemperature],
    selectedPreset: [selectedPreset, setSelectedPreset],
  });

  const choosePreset = (key: string) => {
    const p = COLOR_PRESETS.find((x) => x.key === key)!;
    setSelectedPreset(key);
    setBrightness(p.b);
    setContrast(p.c);
    setSaturation(p.s);
    setTemperature(p.t);
  };

  const reset = () => {
    resetImages();
    choosePreset('original');
  };

  const filter = adjustFilter(brightness, contrast, saturation);
  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <UploadButton hasImage={!!original} testId="color-file" onFile={(f) => void take(f)} />
      <div>调色预设</div>
      <div>
        {COLOR_PRESETS.map((p) => (
          <Tag.CheckableTag key={p.key} checked={selectedPreset === p.key} onChange={() => choosePreset(p.key)}>
            {p.label}
          </Tag.CheckableTag>
        ))}
      </div>
      <div>亮度</div>
      <Slider min={50} max={150} value={brightness} onChange={setBrightness} />
      <div>对比度</div>
      <Slider min={50} max={150} value={contrast} onChange={setContrast} />
      <div>饱和度</div>
      <Slider min={0} max={200} value={saturation} onChange={setSaturation} />
      <div>色温</div>
      <Slider min={-50} max={50} value={temperature} onChange={setTemperature} />
    </Space>
  );
  const actions = (
    <Button type="primary" loading={generating} onClick={() => void run()}>
      应用调色
    </Button>
  );

  const preview = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <DropBox onFile={(f) => void take(f)}>
        {original ? (
          <img src={original} alt="调色预览" style={{ maxHeight: 300, maxWidth: '100%', filter }} />
        ) : (
          <Typography.Text type="secondary">点击左侧上传图片，或把图片拖到这里</Typography.Text>
        )}
      </DropBox>
      <ResultImage title="调色结果" url={result} />
    </Space>
  );

  return (
    <SimulatedLayout
      title="智能调色"
      description="统一店铺图片的色彩气质，预设一键套用，滑块精细微调。"
      tutorial="上传图片 → 选择预设或拖动滑块 → 点击「应用调色」。"
      help={COLOR_ADJUST_HELP}
      galleryKey="secai-tiaozheng"
      onReset={reset}
      busy={generating}
      statusText={`亮度 ${brightness}% · 对比度 ${contrast}% · 饱和度 ${saturation}% · 色温 ${temperature}`}
      operation={operation}
      actions={actions}
      preview={preview}
      onGalleryImage={takeFromGallery}
    />
  );
}

export default EcommerceColorAdjust;
