import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

// Heavy pages under a loaded machine take longer than the default second to settle.
configure({ asyncUtilTimeout: 8000 });

vi.mock('../../shell/apiClient', () => apiClientModule);

import { Workflow } from './Workflow';
import { TemplateManagement } from './TemplateManagement';
import { Templates } from './Templates';
import { filterTemplates, nodePreview } from './templateFilters';
import { templatePayload } from '../admin/promptTemplateForm';

const TEMPLATE = {
  id: 5,
  name: '主图上新流程',
  nodes: [
    { id: 'n1', label: '商品分析', type: 'analysis' },
    { id: 'n2', label: '主图生成', type: 'drawing' },
  ],
  edges: [{ id: 'e1', source: 'n1', target: 'n2' }],
};

beforeEach(() => {
  fakeApi.calls.length = 0;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('workflow page', () => {
  it('creates a workflow from the template of the address and completes its running node', async () => {
    let completed = false;
    fakeApi.handler = (m, path) => {
      if (path === '/workflows/from-template/5') return { id: 31, name: '新工作流', status: 'RUNNING', templateId: 5 };
      if (path === '/workflows') return [];
      if (path === '/workflows/31') return { id: 31, name: '新工作流', status: 'RUNNING', templateId: 5, progress: completed ? 50 : 0, currentNodeId: completed ? 'n2' : 'n1' };
      if (path === '/workflows/31/status')
        return { workflow: { currentNodeId: completed ? 'n2' : 'n1' }, nodes: [{ nodeId: 'n1', status: completed ? 'SUCCESS' : 'RUNNING' }, { nodeId: 'n2', status: completed ? 'RUNNING' : 'PENDING' }] };
      if (path === '/templates/5') return TEMPLATE;
      if (path === '/workflows/31/nodes/n1/complete') {
        completed = true;
        return { success: true };
      }
      return {};
    };
    render(<MemoryRouter initialEntries={['/workflow?templateId=5']}><AntApp><Workflow /></AntApp></MemoryRouter>);
    await screen.findByText('工作流已创建');
    const create = fakeApi.calls.filter((c) => c.path === '/workflows/from-template/5');
    expect(create).toHaveLength(1);
    expect(create[0].body).toEqual({ name: '新工作流' });
    expect(await screen.findByText('1 → 主图生成'.replace('1', '商品分析'))).toBeTruthy();

    fireEvent.change(screen.getByLabelText('节点输出数据'), { target: { value: 'not json' } });
    fireEvent.click(screen.getByRole('button', { name: /^完\s?成$/ }));
    await screen.findByText('输出数据不是有效的 JSON，已忽略');
    await screen.findByText('节点已完成');
    expect(fakeApi.calls.find((c) => c.path === '/workflows/31/nodes/n1/complete')!.body).toEqual({});
    await waitFor(() => expect(screen.getByText('当前运行节点：n2')).toBeTruthy());
  });

  it('sends readable node output as outputData', async () => {
    fakeApi.handler = (_m, path) => {
      if (path === '/workflows') return [{ id: 8, name: '旧流程', status: 'RUNNING', templateId: 5 }];
      if (path === '/workflows/8') return { id: 8, name: '旧流程', status: 'RUNNING', templateId: 5 };
      if (path === '/workflows/8/status') return { nodes: [{ nodeId: 'n1', status: 'RUNNING' }] };
      if (path === '/templates/5') return TEMPLATE;
      return { success: true };
    };
    render(<MemoryRouter initialEntries={['/workflow']}><AntApp><Workflow /></AntApp></MemoryRouter>);
    fireEvent.click(await screen.findByText('旧流程'));
    fireEvent.change(await screen.findByLabelText('节点输出数据'), { target: { value: '{"result":"ok"}' } });
    fireEvent.click(screen.getByRole('button', { name: /^完\s?成$/ }));
    await screen.findByText('节点已完成');
    expect(fakeApi.calls.find((c) => c.path === '/workflows/8/nodes/n1/complete')!.body).toEqual({ outputData: { result: 'ok' } });
  });
});

describe('template centre', () => {
  it('names the task type of a category in Chinese and still filters by its key', async () => {
    fakeApi.handler = (_m, path) =>
      path === '/templates'
        ? [
            { id: 1, name: '主图套图流程', category: 'main_image', isSystem: true, nodes: [] },
            { id: 2, name: '详情页流程', category: 'detail_page', isSystem: true, nodes: [] },
            { id: 3, name: '我的流程', category: '自拟分类', nodes: [] },
            { id: 4, name: '未分类流程', nodes: [] },
          ]
        : {};
    render(<MemoryRouter><AntApp><Templates /></AntApp></MemoryRouter>);
    await waitFor(() => expect(screen.getAllByTestId('template-card')).toHaveLength(4));
    const categoryOf = (name: string) => within(screen.getByText(name).closest('[data-testid="template-card"]') as HTMLElement).getByText(/^分类：/).textContent;
    expect(['主图套图流程', '详情页流程', '我的流程', '未分类流程'].map(categoryOf)).toEqual(['分类：主图', '分类：详情页', '分类：自拟分类', '分类：-']);

    fireEvent.mouseDown(screen.getAllByRole('combobox')[0]);
    const options = await waitFor(() => {
      const shown = [...document.querySelectorAll('.ant-select-item-option')].map((o) => o.textContent);
      expect(shown).toHaveLength(3);
      return document.querySelectorAll('.ant-select-item-option');
    });
    expect([...options].map((o) => o.textContent)).toEqual(['详情页', '主图', '自拟分类']);
    fireEvent.click(options[1]);
    await waitFor(() => expect(screen.getAllByTestId('template-card')).toHaveLength(1));
    expect(screen.getByText('主图套图流程')).toBeTruthy();
  });
});

describe('style presets', () => {
  it('starts a new preset at 1024×1024 and refuses a width of 100', async () => {
    fakeApi.handler = (m, path) => (path === '/presets/list' ? { presets: [] } : { success: true });
    render(<AntApp><TemplateManagement /></AntApp>);
    fireEvent.click(screen.getByRole('button', { name: /新建模板/ }));
    const drawer = await screen.findByRole('dialog');
    const [width, height] = within(drawer).getAllByRole('spinbutton') as HTMLInputElement[];
    expect([width.value, height.value]).toEqual(['1024', '1024']);
    fireEvent.change(within(drawer).getByLabelText('模板名称'), { target: { value: '清新夏日' } });
    fireEvent.change(within(drawer).getByLabelText('文案结构'), { target: { value: '标题+卖点' } });
    fireEvent.change(width, { target: { value: '100' } });
    await act(async () => fireEvent.click(within(drawer).getByRole('button', { name: /^保\s?存$/ })));
    await within(drawer).findByText('尺寸需在 256 到 4096 之间');
    expect(fakeApi.calls.some((c) => c.path === '/presets')).toBe(false);
    fireEvent.change(width, { target: { value: '1024' } });
    await act(async () => fireEvent.click(within(drawer).getByRole('button', { name: /^保\s?存$/ })));
    await screen.findByText('创建成功');
    expect(fakeApi.calls.find((c) => c.path === '/presets')!.body).toMatchObject({ name: '清新夏日', width: 1024, height: 1024, enabled: true });
  });
});

describe('template helpers', () => {
  it('finds templates by name, description or tag, ignoring case', () => {
    const list = [
      { id: 1, name: 'Poster', tags: ['夏季'], isSystem: true },
      { id: 2, name: '主图', description: 'SUMMER sale', category: 'b' },
      { id: 3, name: '详情', tags: ['summer'], category: 'a' },
    ];
    expect(filterTemplates(list, { search: 'summer' }).map((t) => t.id)).toEqual([2, 3]);
    expect(filterTemplates(list, { search: '', kind: 'custom', category: 'a' }).map((t) => t.id)).toEqual([3]);
    expect(nodePreview({ id: 1, name: 'x', nodes: [{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'd' }] })).toMatch(/"c"[\s\S]*\n\.\.\.$/);
  });

  it('saves the two JSON fields of a prompt template and stops on unreadable ones', () => {
    expect(templatePayload({ name: 't', variableSchemaText: '{"a":1}', parameterDefaultsText: '' })).toEqual({ name: 't', variableSchema: { a: 1 } });
    expect(() => templatePayload({ variableSchemaText: '{a' })).toThrow('变量定义不是有效的 JSON');
    expect(() => templatePayload({ parameterDefaultsText: 'x' })).toThrow('默认参数覆盖不是有效的 JSON');
  });
});
