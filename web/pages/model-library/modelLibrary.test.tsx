import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule, refusal as refusedWith } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));

import { useStore } from '../../shell/store';
import { DEFAULT_MODEL_SETTINGS, applyRecommendation, buildModelPrompt, modelNegative, recommend, type ModelSettings } from './modelPrompt';
import { generateRefusal, modelMetadata, planItems } from './generation';
import { ModelLibrary } from './ModelLibrary';

const settings = (p: Partial<ModelSettings> = {}): ModelSettings => ({ ...DEFAULT_MODEL_SETTINGS, recommendationTouched: {}, ...p });

describe('model library prompt', () => {
  it('opens the default prompt with the person and its attributes', () => {
    const lines = buildModelPrompt(settings(), 'young_adult', 0).split('\n');
    expect(lines.slice(0, 5)).toEqual(['生成一位原创电商商业模特。', '性别： 女性时尚电商模特', '年龄： 青年，18-25岁', '市场： 根据目标市场自动匹配商业造型', '地区： 东亚外貌特征']);
    expect(lines).toContain('镜头与构图： 全身构图, 平视机位, 85mm人像镜头, 自然景深');
    expect(lines).toContain('生成一个完全原创的新人物；不要像任何已有真实个体。');
    expect(lines.some((l) => l.startsWith('仅从参考图提取'))).toBe(false);
    expect(lines.some((l) => l.startsWith('儿童安全的商业摄影'))).toBe(false);
    expect(lines[lines.length - 1]).toBe('自然光影，干净高级背景，适合电商详情页和主图延展使用。');
  });

  it('adds the child-safety line for young ages and the identity rules with references', () => {
    expect(buildModelPrompt(settings(), 'child', 0)).toContain('儿童安全的商业摄影，服装符合年龄，表情自然纯真，不要诱导性姿态，不要成人化造型。');
    const identity = settings({ referenceMode: 'identity', faceFeatures: [] });
    const text = buildModelPrompt(identity, 'young_adult', 2);
    expect(text).toContain('将第一张上传的模特照片作为主要垫图参考');
    expect(text).toContain('垫图形象保持模式：保持上传模特为同一个人');
    expect(text).toContain('面部特征： 自然真实的面部特征');
    expect(modelNegative('identity')).toContain('身份改变');
    expect(modelNegative('attributes').endsWith('复制参考人物身份')).toBe(true);
  });

  it('recommends the presets of male + western and keeps fields set by hand', () => {
    expect(recommend('male', 'western')).toEqual({
      region: 'western',
      skin: 'fair',
      body: 'athletic',
      faceFeatures: ['oval', 'cheekbones', 'thick_brows', 'square'],
      hairLength: 'short',
      hairStyle: 'straight',
      temperaments: ['professional', 'friendly'],
      identities: ['fashion', 'professional'],
      expression: 'confident',
      photographyStyle: 'lifestyle',
      lighting: 'natural',
      commercialStyle: 'amazon',
    });
    const touched = applyRecommendation(settings({ gender: 'auto', market: 'korea', hairStyle: 'bun', recommendationTouched: { hairStyle: true } }));
    expect(touched).toMatchObject({ hairStyle: 'bun', hairLength: 'medium', commercialStyle: 'zara' });
    expect(applyRecommendation(touched, true)).toMatchObject({ hairStyle: 'wavy', recommendationTouched: {} });
  });

  it('plans age groups × count, refusing more than 12', () => {
    const four = settings({ selectedAges: ['child', 'teenager', 'young_adult', 'senior'], perAgeCount: 3 });
    const items = planItems(four, 0);
    expect(items).toHaveLength(12);
    expect(items.slice(0, 3).map((i) => i.ageLabel)).toEqual(['儿童-1', '儿童-2', '儿童-3']);
    expect(generateRefusal(four, 'm', 0)).toBe('');
    expect(generateRefusal({ ...four, selectedAges: [...four.selectedAges, 'elderly'] }, 'm', 0)).toBe('单次最多生成 12 张，请减少年龄段或数量');
    expect(generateRefusal(settings({ selectedAges: [] }), 'm', 0)).toBe('请至少选择一个年龄段');
    expect(generateRefusal(settings({ referenceMode: 'identity' }), 'm', 0)).toBe('形象保持模式需要先上传模特参考图');
    expect(modelMetadata(items[0], four, 'm', 0, '2K')).toMatchObject({ taskType: 'model_library', ageKey: 'child', ageLabel: '儿童-1', size: '2K', gender: '女', referenceMode: '属性提取', ref_images: '0' });
  });
});

describe('model library page', () => {
  beforeEach(() => {
    sessionStorage.clear();
    localStorage.clear();
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true }]));
    fakeApi.calls.length = 0;
    let next = 300;
    fakeApi.handler = (method, path) => (method === 'POST' && path.includes('/tasks/drawing') ? { task_id: next++, points_consumed: 5 } : {});
    useStore.setState({ runningTasks: [], currentProject: { rootPath: '/shops/s1', name: '小店' } } as never);
    useStore.getState().setModelSystemTasks([]);
  });
  afterEach(() => cleanup());

  it.each([
    [[], ['add']],
    [['https://x/r1.png'], ['image', 'add']],
    [['https://x/r1.png', 'https://x/r2.png', 'https://x/r3.png'], ['image', 'image', 'image']],
  ])('lays out the reference block in three slots for %j', async (refs, slots) => {
    sessionStorage.setItem('pm_model-system:referenceImages', JSON.stringify(refs));
    render(<MemoryRouter><AntApp><ModelLibrary /></AntApp></MemoryRouter>);
    const grid = (await screen.findByTestId('model-references', undefined, { timeout: 15000 })).firstElementChild as HTMLElement;
    expect(grid.style.gridTemplateColumns).toBe('repeat(3, minmax(0, 1fr))');
    const tiles = [...grid.children] as HTMLElement[];
    expect(tiles.map((t) => (t.dataset.testid === 'image-grid-add' ? 'add' : 'image'))).toEqual(slots);
    // empty: the add tile stands in the middle slot; afterwards it follows the last photo
    const add = tiles.find((t) => t.dataset.testid === 'image-grid-add');
    if (add) expect(add.style.gridColumnStart).toBe(refs.length === 0 ? '2' : '');
    expect(screen.getByText(`人物参考图(可选)（${refs.length}/3）`, { exact: false })).toBeTruthy();
  }, 30000);

  const FOUR = ['child', 'teenager', 'young_adult', 'senior'];
  it.each([
    [FOUR, 12, ''],
    [[...FOUR, 'elderly'], 0, '单次最多生成 12 张，请减少年龄段或数量'],
  ])('%j × 3 submit %i drawings', async (ages, posts, refusal) => {
    sessionStorage.setItem('pm_model-system', JSON.stringify({ selectedAges: ages, perAgeCount: 3 }));
    render(<MemoryRouter><AntApp><ModelLibrary /></AntApp></MemoryRouter>);
    const tag = await screen.findByTestId('model-count', undefined, { timeout: 15000 });
    expect(tag.textContent).toBe(`${ages.length * 3}张`);
    expect(tag.className.includes('red')).toBe(ages.length * 3 > 12);
    fireEvent.click(screen.getByTestId('model-generate'));
    if (refusal) expect(await screen.findByText(refusal, undefined, { timeout: 15000 })).toBeTruthy();
    else await waitFor(() => expect(fakeApi.calls.filter((c) => c.path.includes('/tasks/drawing'))).toHaveLength(posts), { timeout: 30000 });
    await new Promise((r) => setTimeout(r, 100));
    expect(fakeApi.calls.filter((c) => c.path.includes('/tasks/drawing'))).toHaveLength(posts);
    if (!refusal) {
      const body = fakeApi.calls.find((c) => c.path.includes('/tasks/drawing'))!.body as Record<string, unknown>;
      expect(JSON.stringify(body)).toContain('model_library');
      expect(useStore.getState().runningTasks.find((t) => t.id === 300)?.taskNo).toBe('MODEL-300');
    }
  }, 60000);

  it.each([
    ['every submit refused', 3, '提交失败：珀币不足（3 个任务均未提交）', ''],
    ['one of three refused', 1, '1/3 个任务提交失败：珀币不足', '已提交 2 个任务，结果生成后自动显示'],
  ])('%s: the refusal is told, and a green notice only for what was accepted', async (_, refused, notice, success) => {
    sessionStorage.setItem('pm_model-system', JSON.stringify({ selectedAges: ['young_adult'], perAgeCount: 3 }));
    let n = 0;
    fakeApi.handler = (method, path) => {
      if (method !== 'POST' || !path.includes('/tasks/drawing')) return {};
      if (n++ < refused) throw refusedWith(402, { detail: '珀币不足' });
      return { task_id: 400 + n, points_consumed: 5 };
    };
    render(<MemoryRouter><AntApp><ModelLibrary /></AntApp></MemoryRouter>);
    await screen.findByTestId('model-count', undefined, { timeout: 15000 });
    fireEvent.click(screen.getByTestId('model-generate'));
    expect(await screen.findByText(notice, undefined, { timeout: 15000 })).toBeTruthy();
    await waitFor(() => expect(screen.getAllByText('珀币不足')).toHaveLength(refused), { timeout: 15000 });
    if (success) expect(await screen.findByText(success)).toBeTruthy();
    else expect(screen.queryByText('已提交 0 个任务，结果生成后自动显示')).toBeNull();
  }, 60000);
});
