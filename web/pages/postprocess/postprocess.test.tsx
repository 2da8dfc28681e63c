import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { apiClientModule, fakeApi } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

configure({ asyncUtilTimeout: 8000 });
vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../services/tasks/pollTask', () => ({ pollTask: () => new Promise(() => {}) }));
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));

import { useStore } from '../../shell/store';
import { PostProcess } from './PostProcess';
import { buildPostProcessRequest, pushResult, type PostResult } from './postProcessPlan';
import { fitSelection, rectFrom, toNatural } from './cropMath';
import { gridOutputs, savePanelOutputs } from './panelSave';

beforeEach(() => {
  fakeApi.calls.length = 0;
  sessionStorage.clear();
  useStore.setState({ currentProject: { id: 1, name: '测试店', rootPath: '/shops/test' } as never });
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('post-processing requests', () => {
  it('outpaints 100 px left and right of the default 1024 square to 1224×1024', () => {
    const { path, body } = buildPostProcessRequest('outpaint', {
      imageUrl: 'http://img/a.png',
      extend: { left: 100, right: 100, top: 0, bottom: 0 },
      original: { width: 1024, height: 1024 },
    });
    expect(path).toBe('/tasks/submit/outpaint');
    expect(body).toEqual({
      image_url: 'http://img/a.png',
      extend_left: 100,
      extend_right: 100,
      extend_top: 0,
      extend_bottom: 0,
      user_prompt: '',
      width: 1224,
      height: 1024,
    });
  });

  it('keeps the newest eight results', () => {
    let list: PostResult[] = [];
    for (let i = 1; i <= 9; i++) list = pushResult(list, { id: i, name: `r${i}`, mode: 'remove-bg', imageUrl: '', status: 'queued', resultUrls: [] });
    expect(list.map((r) => r.id)).toEqual([9, 8, 7, 6, 5, 4, 3, 2]);
  });
});

describe('post-processing page', () => {
  const renderPage = () =>
    render(
      <MemoryRouter>
        <AntApp>
          <PostProcess />
        </AntApp>
      </MemoryRouter>,
    );

  it('asks before submitting against the platform rules: cancel sends nothing, go on posts once', async () => {
    fakeApi.handler = (_m, path) => {
      if (path === '/platform-rules/validate') return { reasons: ['尺寸不足'] };
      if (path === '/tasks/submit/remove-background') return { task_id: 41 };
      return {};
    };
    renderPage();
    fireEvent.change(screen.getByLabelText('图片URL'), { target: { value: 'http://img/shoe.png' } });
    fireEvent.click(screen.getByRole('button', { name: /^开始处理/ }));
    await screen.findByText('平台规则校验警告');
    expect(screen.getByText('尺寸不足')).toBeTruthy();
    const rules = fakeApi.calls.find((c) => c.path === '/platform-rules/validate');
    expect(rules?.params).toEqual({ width: 1024, height: 1024, rule_type: 'main_image' });
    fireEvent.click(screen.getByRole('button', { name: '取消生成' }));
    await new Promise((r) => setTimeout(r, 50));
    expect(fakeApi.calls.some((c) => c.path.startsWith('/tasks/submit'))).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: /^开始处理/ }));
    await waitFor(() => expect(fakeApi.calls.filter((c) => c.path === '/platform-rules/validate')).toHaveLength(2));
    fireEvent.click(await screen.findByRole('button', { name: '仍要生成' }));
    await screen.findByText('后期结果 1');
    const posts = fakeApi.calls.filter((c) => c.path.startsWith('/tasks/submit'));
    expect(posts).toEqual([expect.objectContaining({ path: '/tasks/submit/remove-background', body: { image_url: 'http://img/shoe.png' } })]);
  });

  it.each([
    ['an administrator is offered the way back to the drawing engine', true, 1],
    ['a seller, whom the drawing engine would turn away, is not', false, 0],
  ])('%s', (_who, isAdmin, count) => {
    useStore.setState({ userInfo: { id: 1, username: 'u', isAdmin } } as never);
    renderPage();
    expect(screen.getAllByRole('button').some((b) => /^开始处理（.+ 珀币）$/.test(b.textContent ?? ''))).toBe(true);
    expect(screen.queryAllByRole('button', { name: '返回绘图引擎' })).toHaveLength(count);
  });

  it('refuses a source file above 20 MB', async () => {
    renderPage();
    const big = new File([new Uint8Array(25 * 1024 * 1024)], 'big.png', { type: 'image/png' });
    fireEvent.change(screen.getByTestId('post-process-file'), { target: { files: [big] } });
    await screen.findByText('图片不能超过 20MB');
  });
});

describe('panel geometry and saving', () => {
  it('shrinks a 300×200 drag at 1:1 to 200×200 around its centre', () => {
    expect(fitSelection(rectFrom(350, 250, 50, 50), 1, 800, 600)).toEqual({ x: 100, y: 50, w: 200, h: 200 });
  });

  it('holds a selection inside the image and scales it to natural pixels', () => {
    expect(fitSelection({ x: -20, y: 390, w: 100, h: 50 }, null, 400, 400)).toEqual({ x: 0, y: 350, w: 100, h: 50 });
    expect(toNatural({ x: 0, y: 0, w: 200, h: 200 }, { w: 400, h: 400 }, { w: 800, h: 800 })).toEqual({ x: 0, y: 0, w: 400, h: 400 });
  });

  it('cuts a 2×3 grid of 900×600 into six 300×300 cells saved with one timestamp into works/其它', async () => {
    const cuts: Array<{ x: number; y: number; w: number; h: number }> = [];
    const outputs = await gridOutputs({ w: 900, h: 600 }, { cols: 3, rows: 2 }, undefined, 1700000000123, async (r) => {
      cuts.push(r);
      return new Uint8Array(r.w);
    });
    expect(outputs.map((o) => o.base)).toEqual(['1-1', '2-1', '3-1', '1-2', '2-2', '3-2'].map((c) => `宫格_${c}_1700000000123`));
    expect(cuts.every((r) => r.w === 300 && r.h === 300)).toBe(true);
    expect(cuts[5]).toEqual({ x: 600, y: 300, w: 300, h: 300 });

    const confirm = vi.fn(async () => '');
    const saved: string[] = [];
    const registered: Record<string, unknown>[] = [];
    const result = await savePanelOutputs(outputs, { root: '/shops/test', saveType: 'work' }, {
      confirmCategory: confirm,
      saveFile: async (root, category, name) => {
        saved.push(`${category}/${name}`);
        return `${root}/${category}/${name}`;
      },
      register: async (body) => void registered.push(body),
      desktop: true,
      displayUrl: async (p) => `http://127.0.0.1:9/${p}`,
    });
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm).toHaveBeenCalledWith(6);
    expect(saved).toHaveLength(6);
    expect(saved.every((p) => p.startsWith('works/其它/宫格_'))).toBe(true);
    expect(registered).toHaveLength(6);
    expect(registered[0]).toEqual({
      name: '宫格_1-1_1700000000123.png',
      originalName: '宫格_1-1_1700000000123.png',
      fileType: 'image/png',
      fileSize: 300,
      localPath: '/shops/test/works/其它/宫格_1-1_1700000000123.png',
    });
    expect(result).toEqual(expect.objectContaining({ message: '已保存 6 张到作品库（其它）', displayUrl: 'http://127.0.0.1:9//shops/test/works/其它/宫格_1-1_1700000000123.png' }));
  });

  it('saves to materials without asking, refuses without a shop, and keeps nothing when cancelled', async () => {
    const saveFile = vi.fn(async (_r: string, c: string, n: string) => `${c}/${n}`);
    const shown: Array<[string, string]> = [];
    const displayUrl = async (p: string, place: { category: string }) => (shown.push([p, place.category]), 'blob:shown-1');
    const deps = { confirmCategory: async () => null, saveFile, register: async () => ({}), desktop: false, displayUrl };
    const one = [{ base: '裁切_5', bytes: new Uint8Array(3) }];
    const mat = await savePanelOutputs(one, { root: '/s', saveType: 'material' }, deps);
    expect(mat?.message).toBe('已保存到素材库');
    // In a browser the saved file is read back from the shop's own folder.
    expect(mat?.displayUrl).toBe('blob:shown-1');
    expect(shown).toEqual([['materials/裁切_5.png', 'materials']]);
    // A file the page cannot read back is shown through the service's proxy.
    const unread = await savePanelOutputs(one, { root: '/s', saveType: 'material' }, { ...deps, displayUrl: async () => '' });
    expect(unread?.displayUrl).toBe('/api/v1/proxy/read-image?root_path=%2Fs&category=materials&file_name=%E8%A3%81%E5%88%87_5.png');
    saveFile.mockClear();
    expect(await savePanelOutputs(one, { root: '/s', saveType: 'work' }, deps)).toBeNull();
    expect(saveFile).not.toHaveBeenCalled();
    await expect(savePanelOutputs(one, { root: '', saveType: 'work' }, deps)).rejects.toThrow('请先在项目中操作');
  });
});
