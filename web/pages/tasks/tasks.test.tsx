import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import JSZip from 'jszip';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

// Heavy pages under a loaded machine take longer than the default second to settle.
configure({ asyncUtilTimeout: 8000 });

vi.mock('../../shell/apiClient', () => apiClientModule);
const saved: Array<{ blob: Blob; name: string }> = [];
vi.mock('../../services/hostKit', () => ({
  isDesktopShell: () => false,
  invoke: async () => {
    throw new Error('no host');
  },
  convertFileSrc: () => '',
  hostApiBase: () => undefined,
  saveDownload: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return name;
  },
}));

import { useStore } from '../../shell/store';
import { BatchTasks } from './BatchTasks';
import { Results } from './Results';
import { ExportManager } from './ExportManager';
import { buildResultsZip } from './resultFiles';
import { groupRecords } from './taskRecords';
import { nextStatusDelay, parseBatchJson } from './batchForm';

const PNG_A = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const PNG_B = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

const page = (node: React.ReactNode, path = '/') => render(<MemoryRouter initialEntries={[path]}><AntApp>{node}</AntApp></MemoryRouter>);

async function zipNames(blob: Blob) {
  const zip = await JSZip.loadAsync(await blob.arrayBuffer());
  return zip;
}

beforeEach(() => {
  fakeApi.calls.length = 0;
  saved.length = 0;
  localStorage.clear();
  useStore.setState({ runningTasks: [] });
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('batch submission page', () => {
  it('shows the price of its entries, sends one item per entry once per double click and keeps one batch record', async () => {
    fakeApi.handler = (m, path) => {
      if (path.startsWith('/tasks/batch/list')) return { batches: [] };
      if (path === '/tasks/submit/batch') return { batch_id: 'batch-7', task_ids: [70, 71], points_consumed: 8 };
      return {};
    };
    // the drawing model of the entries and the drawing task type, as the service configures them
    useStore.setState({
      modelConfigs: [{ id: 1, model_name: 'nano-banana-2', model_type: 'drawing', is_default: true, base_cost: 40, per_k_cost: 5 }],
      taskTypeConfigs: [{ id: 5, task_id: 'drawing', task_name: '绘图', primary_model_type: 'drawing', level_multiplier: 1 }],
    } as never);
    page(<BatchTasks />);
    fireEvent.click(screen.getByRole('tab', { name: '提交批量任务' }));
    fireEvent.click(screen.getByRole('button', { name: /添加任务/ }));
    fireEvent.click(screen.getByRole('button', { name: /添加任务/ }));
    const prompts = screen.getAllByPlaceholderText('描述要生成的画面');
    const price = () => Number(/^提交批量任务（(\d+) 珀币）$/.exec(screen.getByRole('button', { name: /^提交批量任务/ }).textContent ?? '')?.[1]);
    fireEvent.change(prompts[0], { target: { value: 'a' } });
    const one = price();
    fireEvent.change(prompts[1], { target: { value: 'b' } });
    // every entry is a task charged on its own, and the button says so before the click
    expect(one).toBeGreaterThan(0);
    expect(price()).toBe(2 * one);
    // a double click: the second press starts nothing
    const button = screen.getByRole('button', { name: /^提交批量任务/ });
    fireEvent.click(button, { detail: 1 });
    fireEvent.click(button, { detail: 2 });
    await screen.findByText('批量任务已提交！共 2 个子任务');
    expect(fakeApi.calls.filter((c) => c.path === '/tasks/submit/batch')).toHaveLength(1);
    const body = fakeApi.calls.find((c) => c.path === '/tasks/submit/batch')!.body as { items: Record<string, unknown>[] };
    expect(body.items.map((i) => [i.prompt, i.width, i.height, i.steps, i.model])).toEqual([
      ['a', 800, 800, 20, 'nano-banana-2'],
      ['b', 800, 800, 20, 'nano-banana-2'],
    ]);
    const batches = useStore.getState().runningTasks.filter((t) => t.taskNo.startsWith('BATCH-'));
    expect(batches).toEqual([expect.objectContaining({ id: 'batch-7', taskNo: 'BATCH-batch-7', taskType: 'batch' })]);
    expect(screen.queryAllByPlaceholderText('描述要生成的画面')).toHaveLength(0);
  });

  it('shows the refusal of the service', async () => {
    fakeApi.handler = (_m, path) => {
      if (path === '/tasks/submit/batch') throw refusal(400, { detail: '珀币余额不足' });
      return { batches: [] };
    };
    page(<BatchTasks />);
    fireEvent.click(screen.getByRole('tab', { name: '提交批量任务' }));
    fireEvent.click(screen.getByRole('button', { name: /添加任务/ }));
    fireEvent.change(screen.getByPlaceholderText('描述要生成的画面'), { target: { value: 'a' } });
    fireEvent.click(screen.getByRole('button', { name: /^提交批量任务/ }));
    await screen.findByText('珀币余额不足');
  });

  it('reads a JSON list, skipping entries without a prompt and filling defaults', () => {
    const { entries, skipped } = parseBatchJson(JSON.stringify([{ prompt: 'x', width: 1024, seed: 5 }, { width: 3 }, { prompt: 'y', model: 'nano-banana-1' }]));
    expect(entries.map((e) => [e.prompt, e.width, e.height, e.steps, e.model, e.seed])).toEqual([
      ['x', 1024, 800, 20, 'nano-banana-2', 5],
      ['y', 800, 800, 20, 'nano-banana-1', undefined],
    ]);
    expect(skipped).toEqual(['第 2 项缺少 prompt 字段，已跳过']);
    expect(() => parseBatchJson('{"prompt":"x"}')).toThrow('JSON 文件必须是一个数组');
    expect(() => parseBatchJson('[{')).toThrow('JSON 解析失败，请检查文件格式');
  });

  it('polls the detail at 3 s for four statuses, then at 10 s, and stops at the end', () => {
    expect([0, 1, 2, 3, 4, 9].map((n) => nextStatusDelay(n, 'running'))).toEqual([3000, 3000, 3000, 3000, 10000, 10000]);
    expect(nextStatusDelay(2, 'completed')).toBeNull();
    expect(nextStatusDelay(7, 'failed')).toBeNull();
  });
});

describe('task records', () => {
  it('builds groups per user when the answer has none, largest points total first, refunds counting 0', () => {
    const records = [
      { id: 1, userId: 2, userName: 'li', pointsCost: 5 },
      { id: 2, userId: 3, pointsCost: 9, refunded: true },
      { id: 3, userId: 3, pointsCost: 4 },
      { id: 4, userId: 2, pointsCost: 6 },
    ];
    for (const groups of [undefined, []]) {
      expect(groupRecords(records, groups).map((g) => [g.userName, g.count, g.pointsTotal])).toEqual([
        ['li', 2, 11],
        ['用户#3', 2, 4],
      ]);
    }
  });
});

describe('results page', () => {
  it('without a task in the address asks for one in the seller\'s words', async () => {
    fakeApi.handler = () => ({ tasks: [] });
    page(<Results />, '/results');
    expect(await screen.findByText('未选择任务')).toBeTruthy();
    expect(screen.getByText('请从任务列表进入，或在 URL 中提供任务号。')).toBeTruthy();
    expect(fakeApi.calls.filter((c) => c.path.startsWith('/tasks/'))).toEqual([]);
  });

  it('shows inline images as data URLs and zips them as image_1.png and image_2.png', async () => {
    fakeApi.handler = (_m, path) => {
      if (path === '/tasks/12') return { task: { id: 12, status: 'success', taskType: 'drawing', directDownload: false, resultBase64: [PNG_A, PNG_B], resultLocalPaths: [] } };
      return { tasks: [] };
    };
    page(<Results />, '/results?taskId=12');
    await waitFor(() => expect(screen.getAllByTestId('result-card')).toHaveLength(2));
    // The cards show their pictures once their addresses are read.
    const images = await waitFor(() => {
      const shown = screen.getAllByRole('img', { name: /^结果 / }) as HTMLImageElement[];
      expect(shown).toHaveLength(2);
      return shown;
    });
    expect(images.map((i) => i.getAttribute('src'))).toEqual([`data:image/png;base64,${PNG_A}`, `data:image/png;base64,${PNG_B}`]);
    fireEvent.click(screen.getByRole('button', { name: /下载全部 \(2\)/ }));
    const dialog = await screen.findByRole('dialog');
    within(dialog).getByText('批量下载 (2 张图片)');
    fireEvent.click(within(dialog).getByRole('button', { name: '下载 ZIP' }));
    await waitFor(() => expect(saved).toHaveLength(1));
    expect(saved[0].name).toBe('task_12.zip');
    const zip = await zipNames(saved[0].blob);
    expect(Object.keys(zip.files).filter((n) => !n.endsWith('/')).sort()).toEqual(['task_12/image_1.png', 'task_12/image_2.png']);
    const first = await zip.file('task_12/image_1.png')!.async('uint8array');
    expect([...first.slice(1, 4)].map((c) => String.fromCharCode(c)).join('')).toBe('PNG');
  });

  it('writes paths as text files instead of decoding them, however long', async () => {
    const longPath = '/home/u/' + 'a'.repeat(292);
    const fetched: string[] = [];
    const fetchRemote = async (url: string) => {
      fetched.push(url);
      return url.includes('gone') ? new Response('', { status: 404 }) : new Response(new Uint8Array([1, 2, 3]));
    };
    const blob = await buildResultsZip(
      [
        { value: '/home/u/y.png', inline: false },
        { value: longPath, inline: false },
        { value: 'https://media.example.com/r.png', inline: false },
        { value: 'https://media.example.com/gone.png', inline: false },
        { value: `data:image/png;base64,${PNG_A}`, inline: false },
      ],
      'task_5',
      fetchRemote,
    );
    const zip = await zipNames(blob!);
    const names = Object.keys(zip.files).filter((n) => !n.endsWith('/')).sort();
    expect(longPath).toHaveLength(300);
    expect(names).toEqual(['task_5/' + 'a'.repeat(292) + '.path.txt', 'task_5/image_3.png', 'task_5/image_5.png', 'task_5/y.png.path.txt']);
    expect(await zip.file('task_5/y.png.path.txt')!.async('string')).toBe('/home/u/y.png');
    expect(await buildResultsZip([{ value: 'https://media.example.com/gone.png', inline: false }], 'x', fetchRemote)).toBeNull();
  });

  it('sends the engine the prompt and product name of the task', async () => {
    fakeApi.handler = (_m, path) => (path === '/tasks/3' ? { task: { id: 3, status: 'success', prompt: '红色 & 蓝色', productName: '杯子', resultLocalPaths: [] } } : { tasks: [] });
    let at = '';
    const { MemoryRouter: Router, Routes, Route, useLocation } = await import('react-router-dom');
    const Where = () => {
      const l = useLocation();
      at = l.pathname + l.search;
      return null;
    };
    render(
      <Router initialEntries={['/results?taskId=3']}>
        <AntApp>
          <Routes>
            <Route path="/results" element={<Results />} />
            <Route path="*" element={<Where />} />
          </Routes>
        </AntApp>
      </Router>,
    );
    fireEvent.click(await screen.findByRole('button', { name: '基于此结果再生成' }));
    await waitFor(() => expect(at).toBe(`/drawing-engine?prompt=${encodeURIComponent('红色 & 蓝色')}&title=${encodeURIComponent('杯子')}`));
  });
});

describe('export manager', () => {
  it('posts the default export settings of a task', async () => {
    fakeApi.handler = (m, path) => {
      if (path.startsWith('/tasks/list')) return { tasks: [{ id: 9, status: 'success', productName: '杯子', resultLocalPaths: ['https://media.example.com/a.png'] }, { id: 10, status: 'failed', resultLocalPaths: [] }] };
      if (path === '/exports/list') return { exports: [] };
      if (path === '/exports/create') return { success: true };
      return {};
    };
    page(<ExportManager />);
    const row = (await screen.findByText('杯子')).closest('tr')!;
    fireEvent.click(within(row as HTMLElement).getByRole('button', { name: '导出' }));
    const dialog = await screen.findByRole('dialog');
    within(dialog).getByText('共 1 个文件待导出');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '开始导出' })));
    await screen.findByText('导出任务已提交');
    expect(fakeApi.calls.find((c) => c.path === '/exports/create')!.body).toMatchObject({
      task_id: 9,
      file_paths: ['https://media.example.com/a.png'],
      format: 'png',
      quality: 90,
      resize: false,
      naming: '{taskId}_{index}',
    });
  });
});
