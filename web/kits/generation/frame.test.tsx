import '../../services/testing/domShims';
import { afterEach, describe, expect, it, vi, beforeEach } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { EcommerceLayout } from './EcommerceLayout';
import { GlobalSizeSelector, buildSizeSubmitFields } from './GlobalSizeSelector';
import { AdvancedOptionsPanel } from './AdvancedOptionsPanel';
import { defaultAdvancedOptions, type AdvancedOptions } from './advancedOptions';
import { modelSizeOptions } from './ModelSizeOptions';
import { trackSubmits } from '../../services/tasks/submitProgress';

function storeModels(models: unknown[]) {
  localStorage.setItem('modelConfigs', JSON.stringify(models));
}

const ratioModel = {
  id: 7,
  model_name: 'draw-pro',
  display_name: 'Draw Pro',
  model_type: 'drawing',
  visibility_mode: 'public',
  param_definitions: [
    { name: 'ratio', options: ['3:4', 'auto'] },
    { name: 'resolution', options: ['1K', '2K', '4K'] },
  ],
  request_mapping: { ratio: 'aspect_ratio', resolution: 'image_size', size: 'size' },
};

const fixedModel = {
  id: 8,
  model_name: 'fixed-one',
  model_type: 'drawing',
  param_definitions: [{ name: 'size', options: [{ label: '方图', value: '1024x1024' }, '768x1344'] }],
  request_mapping: { size: 'img_size' },
};

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('buildSizeSubmitFields', () => {
  it.each([
    [{ ratio: '1:3', resolution: '4K' }, { aspect_ratio: '1:3', image_size: '4K', size: '1280x3840' }],
    [{ ratio: '16:9', resolution: 'foo' }, { aspect_ratio: '16:9', image_size: 'foo', size: '2048x1152' }],
    [{ ratio: '16:9', resolution: 'small' }, { aspect_ratio: '16:9', image_size: 'small', size: '1280x720' }],
    [{ ratio: '7:5', resolution: '2K' }, { aspect_ratio: '7:5', image_size: '2K' }],
    [{ ratio: '1:1' }, { aspect_ratio: '1:1' }],
  ])('ratio-resolution %j', (value, expected) => {
    storeModels([ratioModel]);
    expect(buildSizeSubmitFields('draw-pro', value)).toEqual(expected);
  });

  it('maps fixed options and gives nothing for unknown models', () => {
    storeModels([ratioModel, fixedModel]);
    expect(buildSizeSubmitFields('fixed-one', { sizeOption: '768x1344', ratio: '1:1' })).toEqual({ img_size: '768x1344' });
    expect(buildSizeSubmitFields('nope', { ratio: '1:1', resolution: '2K' })).toEqual({});
  });
});

describe('GlobalSizeSelector', () => {
  it('starts a ratio model at auto when the default ratio is not offered', () => {
    storeModels([ratioModel]);
    const onSizeChange = vi.fn();
    render(<GlobalSizeSelector modelId="draw-pro" defaultRatio="16:9" onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: 'auto', resolution: '1K' });
  });

  it('keeps the default ratio when the model offers it, and reports fixed options', () => {
    storeModels([ratioModel, fixedModel]);
    const onSizeChange = vi.fn();
    const { rerender } = render(<GlobalSizeSelector modelId="draw-pro" defaultRatio="3:4" onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: '3:4', resolution: '1K' });
    rerender(<GlobalSizeSelector modelId="fixed-one" onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ sizeOption: '1024x1024' });
  });

  it('shows a size the page sets later without reporting it back', () => {
    storeModels([{ ...ratioModel, param_definitions: [{ name: 'ratio', options: ['1:1', '3:4'] }, { name: 'resolution', options: ['1K', '2K'] }] }]);
    const onSizeChange = vi.fn();
    const { rerender } = render(<GlobalSizeSelector modelId="draw-pro" defaultRatio="3:4" value={{ ratio: '3:4', resolution: '1K' }} onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: '3:4', resolution: '1K' });
    rerender(<GlobalSizeSelector modelId="draw-pro" defaultRatio="3:4" value={{ ratio: '1:1', resolution: '2K' }} onSizeChange={onSizeChange} />);
    expect(screen.getByText('1:1')).toBeTruthy();
    expect(screen.getByText('2K')).toBeTruthy();
    expect(screen.queryByText('3:4')).toBeNull();
    expect(onSizeChange).toHaveBeenCalledTimes(1);
  });

  it('a set loaded with another model keeps its recorded size; a new page still starts at the default', () => {
    const wide = { ...ratioModel, id: 9, model_name: 'draw-wide', param_definitions: [{ name: 'ratio', options: ['1:1', '3:4', '16:9'] }, { name: 'resolution', options: ['1K', '2K'] }] };
    const narrow = { ...ratioModel, id: 10, model_name: 'draw-narrow', param_definitions: [{ name: 'ratio', options: ['1:1', '3:4'] }, { name: 'resolution', options: ['1K'] }] };
    storeModels([ratioModel, wide, narrow]);
    const onSizeChange = vi.fn();
    // a new page whose stored size is the reload branch's 1:1 / 1K
    const { rerender } = render(<GlobalSizeSelector modelId="draw-pro" defaultRatio="3:4" value={{ ratio: '1:1', resolution: '1K' }} onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: '3:4', resolution: '1K' });
    // loading a set sets its model and its size together
    rerender(<GlobalSizeSelector modelId="draw-wide" defaultRatio="3:4" value={{ ratio: '16:9', resolution: '2K' }} onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: '16:9', resolution: '2K' });
    expect(screen.getByText('16:9')).toBeTruthy();
    // a model that does not offer the page's size falls back to the default and its own resolution
    rerender(<GlobalSizeSelector modelId="draw-narrow" defaultRatio="3:4" value={{ ratio: '16:9', resolution: '2K' }} onSizeChange={onSizeChange} />);
    expect(onSizeChange).toHaveBeenLastCalledWith({ ratio: '3:4', resolution: '1K' });
  });

  it('reports nothing for a model it does not know', () => {
    const onSizeChange = vi.fn();
    render(<GlobalSizeSelector modelId="ghost" onSizeChange={onSizeChange} />);
    expect(onSizeChange).not.toHaveBeenCalled();
  });
});

describe('model size options', () => {
  it('cases resolutions and appends extra ratios', () => {
    const o = modelSizeOptions('GRSAI/gpt-image-1', ['7:3'], 'upper');
    expect(o.forcedResolution).toBe('1K');
    expect(o.resolutionOptions).toEqual([
      { label: '1K', value: '1K', disabled: false },
      { label: '2K', value: '2K', disabled: true },
      { label: '4K', value: '4K', disabled: true },
    ]);
    expect(o.ratioOptions.at(-1)).toEqual({ label: '7:3', value: '7:3' });
    expect(modelSizeOptions('draw-pro').resolutionOptions[1].value).toBe('2k');
  });
});

describe('EcommerceLayout', () => {
  it('shows only the custom content in the top section', () => {
    render(<EcommerceLayout customContent={<div>自定义内容</div>} operationPanel={<div>操作</div>} />, { wrapper: MemoryRouter });
    expect(screen.getByText('自定义内容')).toBeTruthy();
    expect(screen.queryByTestId('operation-card')).toBeNull();
    expect(screen.queryByTestId('preview-card')).toBeNull();
  });

  it('uses the gallery browser for materials when a shop folder is given', () => {
    render(<EcommerceLayout rootPath="/shops/a" materialsUpload={<button>上传素材</button>} />, { wrapper: MemoryRouter });
    expect(screen.queryByText('上传素材')).toBeNull();
    expect(within(screen.getByTestId('materials-card')).queryByText('素材区')).toBeNull();
  });

  it('filters works to the current function and counts shown / total', () => {
    const works = [
      { id: '1', title: 'A', images: [], status: 'success' as const, tag: 'main' },
      { id: '2', title: 'B', images: [], status: 'failed' as const, tag: 'poster' },
      { id: '3', title: 'C', images: [], status: 'running' as const, tag: 'main' },
    ];
    const { rerender } = render(<EcommerceLayout works={works} />, { wrapper: MemoryRouter });
    expect(screen.getByText('作品库（3/3）')).toBeTruthy();
    expect(screen.queryByText('仅显示当前功能')).toBeNull();
    rerender(<EcommerceLayout works={works} featureTag="main" />);
    fireEvent.click(screen.getByRole('switch', { name: '仅显示当前功能' }));
    expect(screen.getByText('作品库（2/3）')).toBeTruthy();
    expect(screen.getAllByTestId('work-item')).toHaveLength(2);
  });

  it('offers the work context menu', () => {
    const onWorkSetReference = vi.fn();
    const onWorkClick = vi.fn();
    const work = { id: '1', title: 'A', images: ['http://x/a.png'], status: 'success' as const };
    render(<EcommerceLayout works={[work]} onWorkSetReference={onWorkSetReference} onWorkClick={onWorkClick} />, { wrapper: MemoryRouter });
    fireEvent.contextMenu(screen.getByTestId('work-item'));
    fireEvent.click(screen.getByText('作为参考图'));
    expect(onWorkSetReference).toHaveBeenCalledWith(work);
    fireEvent.contextMenu(screen.getByTestId('work-item'));
    fireEvent.click(screen.getByText('查看大图'));
    expect(onWorkClick).toHaveBeenCalledWith(work);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('pins the main buttons and the run status under the operation panel, with the batch progress of this page', () => {
    render(
      <EcommerceLayout operationPanel={<div>参数</div>} actionArea={<button>生成（20 珀币）</button>} actionStatus="进行中 2" actionStep={{ text: '正在扩图', percent: 40 }} />,
      { wrapper: MemoryRouter },
    );
    const area = within(screen.getByTestId('operation-card')).getByTestId('action-area');
    expect(area.textContent).toContain('生成（20 珀币）');
    expect(within(area).getByTestId('run-status').textContent).toBe('进行中 2');
    expect(within(area).getByText('正在扩图')).toBeTruthy();
    const batch = trackSubmits(3);
    act(() => batch.settle(true));
    expect(within(area).getByText('已提交 1/3')).toBeTruthy();
    act(() => batch.end());
    expect(within(area).queryByText(/已提交/)).toBeNull();
  });

  it('shows the empty preview and materials states', () => {
    render(<EcommerceLayout title="页面" />, { wrapper: MemoryRouter });
    expect(screen.getByText('预览区域')).toBeTruthy();
    expect(screen.getByText('暂无素材')).toBeTruthy();
    expect(screen.getByText('暂无作品')).toBeTruthy();
  });
});

describe('AdvancedOptionsPanel', () => {
  it('never turns a legacy switch off when references change', () => {
    let value: AdvancedOptions = { ...defaultAdvancedOptions(), scaleControl: { enabled: false, humanScale: false, dailyObjectScale: false, furnitureScale: false, doorHeightScale: false } };
    const onChange = (next: AdvancedOptions) => {
      value = next;
      view.rerender(<AdvancedOptionsPanel value={value} onChange={onChange} />);
    };
    const view = render(<AdvancedOptionsPanel value={value} onChange={onChange} />);
    fireEvent.click(screen.getByText('体量比例控制'));
    act(() => {
      fireEvent.click(screen.getByText('家具尺度'));
    });
    expect(value.scaleRefs).toEqual(['furniture']);
    expect(value.scaleControl.furnitureScale).toBe(true);
    act(() => {
      fireEvent.click(screen.getByText('家具尺度'));
    });
    expect(value.scaleRefs).toEqual([]);
    expect(value.scaleControl.furnitureScale).toBe(true);
    fireEvent.click(screen.getByText('全选'));
    expect(value.scaleRefs).toHaveLength(6);
    expect(screen.getByText('全不选')).toBeTruthy();
    expect(screen.getByText('已启用： 文字保护 尺度参照(6项)')).toBeTruthy();
  });
});
