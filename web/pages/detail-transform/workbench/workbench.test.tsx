import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../../services/testing/fakeApi';
import { createFakeHost } from '../../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../../services/testing/fakeHostKit';
import '../../../services/testing/domShims';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../../shell/store';
import { __resetProjectFolderStateForTests } from '../../../services/files/ProjectFolderService';
import { EcommerceDetailReplica } from '../EcommerceDetailReplica';
import { EcommerceDetailReplace } from '../EcommerceDetailReplace';

const FACTS = '{"cat":"床头柜","name":"胡桃木床头柜","look":"深棕色木质柜体","mat":"实木","facts":{},"points":["静音抽屉"],"scenes":["卧室"],"words":["北欧"]}';
const OLD_ANALYSIS = '【商品分析】\n品类：边几';
// The model stopped in the middle of the second page.
const CUT = '{"product":{"cat":"床头柜","name":"胡桃木床头柜"},"style":{"design":"北欧"},"pages":[{"i":1,"type":"首屏"},{"i":2,"type":"卖点","layo';

let answers: string[] = [];

function renderPage() {
  render(
    <MemoryRouter>
      <AntApp>
        <EcommerceDetailReplica />
      </AntApp>
    </MemoryRouter>,
  );
}

const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && String((c.body as { taskType?: string } | undefined)?.taskType) === 'detail_replica');

beforeEach(() => {
  installFakeHost(createFakeHost());
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  answers = [FACTS, CUT];
  let next = 500;
  const texts = new Map<number, string>();
  fakeApi.handler = (method, path, body) => {
    if (method === 'POST' && path.includes('/prompts/image-analysis')) {
      const id = next++;
      texts.set(id, answers.shift() ?? '');
      return { task_id: id, points_consumed: 5 };
    }
    const poll = /^\/tasks\/(\d+)\/poll$/.exec(path);
    if (poll) return { status: 'success', resultLocalPaths: [texts.get(Number(poll[1]))] };
    if (method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'detail_replica') return { task_id: next++, points_consumed: 20 };
    return {};
  };
  sessionStorage.setItem(
    'detailReplica:tasks',
    JSON.stringify({ productImages: ['https://cdn.test/p1.png'], referenceImages: ['https://cdn.test/r1.png', 'https://cdn.test/r2.png'], analysisResult: '', prompt: '' }),
  );
  useStore.setState({
    runningTasks: [],
    currentProject: { id: 's', rootPath: '/shops/s1', name: '小店' },
    modelConfigs: [
      { id: 3, model_name: 'llm-a', model_type: 'language', is_active: true, is_default: true, capabilities: ['image_analysis'], billing_mode: 'per_call', base_cost: 5 },
      { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 },
    ],
  } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const promptBox = () => screen.getByTestId('prompt-text') as HTMLTextAreaElement;

describe('replica analysis answers', () => {
  it('a second answer cut before its end is reported as cut, keeps the earlier text and allows no generation', async () => {
    renderPage();
    const analyse = await screen.findByTestId('analyse', undefined, { timeout: 15000 });
    await waitFor(() => expect((analyse as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
    fireEvent.click(analyse);
    const error = await screen.findByTestId('transform-error', undefined, { timeout: 30000 });
    expect(error.textContent).toContain('复刻分析结果不完整：回答在结尾前被截断，已保留原有分析，请重新分析');
    expect(screen.queryByText(/复刻分析完成/)).toBeNull();
    expect(promptBox().value).toBe('');
    expect(screen.queryAllByTestId('set-card-label')).toHaveLength(0);
    // nothing was analysed, so generation stays refused
    expect((screen.getByTestId('generate') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId('generate'));
    expect(drawingPosts()).toHaveLength(0);
  }, 60000);

  it('a cut answer after a good analysis leaves that analysis in place', async () => {
    sessionStorage.setItem(
      'detailReplica:tasks',
      JSON.stringify({
        productImages: ['https://cdn.test/p1.png'],
        referenceImages: ['https://cdn.test/r1.png'],
        analysisResult: OLD_ANALYSIS,
        prompt: OLD_ANALYSIS,
      }),
    );
    renderPage();
    await waitFor(() => expect(promptBox().value).toBe(OLD_ANALYSIS), { timeout: 15000 });
    const analyse = screen.getByTestId('analyse') as HTMLButtonElement;
    await waitFor(() => expect(analyse.classList.contains('ant-btn-loading')).toBe(false));
    fireEvent.click(analyse);
    await screen.findByTestId('transform-error', undefined, { timeout: 30000 });
    expect(promptBox().value).toBe(OLD_ANALYSIS);
    expect(useStore.getState().runningTasks.length).toBeGreaterThan(0);
  }, 60000);

  it('a cut product-facts answer stops before the reference pages are paid for', async () => {
    answers = ['{"cat":"床头柜","name":"胡桃木床头柜","look":"深棕'];
    renderPage();
    const analyse = await screen.findByTestId('analyse', undefined, { timeout: 15000 });
    await waitFor(() => expect((analyse as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
    fireEvent.click(analyse);
    expect((await screen.findByTestId('transform-error', undefined, { timeout: 30000 })).textContent).toContain('商品分析结果不完整');
    expect(fakeApi.calls.filter((c) => c.path.includes('/prompts/image-analysis'))).toHaveLength(1);
  }, 60000);
});

describe('fast replace hint', () => {
  const HINT = '💡 快速替换模式：提示词少于 100 字，将跳过分析步骤直接生成，保留模板原文字';
  it.each([
    ['', true],
    ['换成红色款', true],
    ['字'.repeat(100), false],
  ])('prompt %j shows the hint: %s', async (prompt, shown) => {
    sessionStorage.setItem('detailReplace:tasks', JSON.stringify({ productImages: ['https://cdn.test/p1.png'], referenceImages: ['https://cdn.test/r1.png'], analysisResult: '', prompt }));
    render(
      <MemoryRouter>
        <AntApp>
          <EcommerceDetailReplace />
        </AntApp>
      </MemoryRouter>,
    );
    await screen.findByTestId('prompt-text', undefined, { timeout: 15000 });
    expect(promptBox().value).toBe(prompt);
    expect(Boolean(screen.queryByText(HINT))).toBe(shown);
  }, 30000);
});
