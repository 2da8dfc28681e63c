import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../../services/testing/fakeApi';
import '../../../services/testing/domShims';

// Heavy pages under a loaded machine take longer than the default second to settle.
configure({ asyncUtilTimeout: 8000 });

vi.mock('../../../shell/apiClient', () => apiClientModule);

import { ModelConfigManager } from '../ModelConfigManager';
import { MODEL_LIST_CACHE_KEY, editValue, formPayload, loggablePayload } from './modelRecords';

const MODELS = [
  { id: 1, model_name: 'nano-banana-2', display_name: 'Nano Banana 2', provider: 'gsrai', model_type: 'drawing', is_active: true, api_key: 'sk-live-1', api_headers: { Authorization: 'Bearer sk-h' } },
  { id: 2, model_name: 'qwen-vl', display_name: 'Qwen VL', provider: 'aliyun', model_type: 'language', is_active: true },
];

beforeEach(() => {
  fakeApi.calls.length = 0;
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('model form payload', () => {
  const base = { model_name: 'm', display_name: 'M', provider: 'p', model_type: 'drawing' };

  it.each([
    [['foo'], '能力标签存在未知项，无法保存：foo。请从规范词表选择或使用兼容别名（如 video_analysis/text2img）。'],
    [['text2img', 'foo', 'bar'], '能力标签存在未知项，无法保存：foo、bar。请从规范词表选择或使用兼容别名（如 video_analysis/text2img）。'],
  ])('refuses unknown capabilities %j', (caps, text) => {
    expect(() => formPayload({ ...base, capabilities: caps })).toThrow(text);
  });

  it('passes vocabulary aliases and fills parameter labels', () => {
    const p = formPayload({ ...base, capabilities: ['Text2Image'], param_definitions: [{ name: 'prompt' }, { name: 'seed' }, {}, { name: 'count', label: '张数' }] });
    expect(p.capabilities).toEqual(['Text2Image']);
    expect(p.param_definitions.map((d: any) => d.label)).toEqual(['提示词', 'seed', '参数', '张数']);
  });

  it.each([['****'], ['sk-••••1234'], [''], [undefined]])('sends no api_key for the key field %j', (key) => {
    expect(formPayload({ ...base, api_key: key })).not.toHaveProperty('api_key');
  });

  it('sends a typed key, parses JSON texts, leaves out empty ones and stops on an unreadable one', () => {
    const p = formPayload({ ...base, api_key: 'sk-new', api_headers: '{"X-A":"1"}', request_mapping: '', result_query_config: '{}', example_payload: '{"a":1}' });
    expect(p).toMatchObject({ api_key: 'sk-new', api_headers: { 'X-A': '1' }, example_payload: { a: 1 } });
    expect(p).not.toHaveProperty('request_mapping');
    expect(p).not.toHaveProperty('result_query_config');
    expect(formPayload({ ...base, result_query_config: 'not json' })).not.toHaveProperty('result_query_config');
    expect(() => formPayload({ ...base, response_mapping: '{oops' })).toThrow('响应映射不是有效的 JSON');
  });

  it('logs no key and no header values', () => {
    const shown = JSON.stringify(loggablePayload({ ...base, api_key: 'sk-secret', api_headers: { Authorization: 'Bearer sk-h' } }));
    expect(shown).not.toContain('sk-secret');
    expect(shown).not.toContain('sk-h');
    expect(shown).toContain('Authorization');
  });

  it('records a cleared key group as the empty text', () => {
    expect(editValue('group_key', undefined)).toBe('');
    expect(editValue('group_key', ['a', 'b'])).toBe('b');
    expect(editValue('capabilities', 'chat, vision')).toEqual(['chat', 'vision']);
  });
});

describe('model centre page', () => {
  it('keeps only the refused model pending after saving all, and caches no keys', async () => {
    fakeApi.handler = (m, path) => {
      if (path === '/admin/models' && m === 'GET') return { success: true, items: MODELS };
      if (path === '/admin/models/2' && m === 'PATCH') throw refusal(400, { detail: '别名重复' });
      if (path === '/admin/models/1' && m === 'PATCH') return { model: { id: 1, alias: '主力绘图' } };
      return { success: true, items: [], providers: [], types: [], groups: [] };
    };
    render(<AntApp><ModelConfigManager /></AntApp>);
    const alias1 = await screen.findByLabelText('用户显示名称 1');
    fireEvent.change(alias1, { target: { value: '主力绘图' } });
    fireEvent.change(screen.getByLabelText('用户显示名称 2'), { target: { value: '看图' } });
    const cached = localStorage.getItem(MODEL_LIST_CACHE_KEY)!;
    expect(cached).toContain('主力绘图');
    expect(cached).not.toContain('sk-live-1');
    expect(cached).not.toContain('api_headers');

    fireEvent.click(screen.getByRole('button', { name: '保存全部修改 (2)' }));
    await screen.findByText('保存失败 1 个模型，请检查后重试');
    expect((await screen.findByText('保存全部修改 (1)')).closest('button')).toBeTruthy();
    const patches = fakeApi.calls.filter((c) => c.method === 'PATCH');
    expect(patches.map((c) => [c.path, c.body])).toEqual([
      ['/admin/models/1', { alias: '主力绘图' }],
      ['/admin/models/2', { alias: '看图' }],
    ]);

    fakeApi.calls.length = 0;
    const before = fakeApi.handler;
    fakeApi.handler = (m, path, body) => (m === 'PATCH' ? { model: { id: 2 } } : before(m, path, body));
    fireEvent.click(screen.getByText('保存全部修改 (1)'));
    await screen.findByText('已保存 1 个模型的修改');
    expect(fakeApi.calls.filter((c) => c.method === 'PATCH').map((c) => c.path)).toEqual(['/admin/models/2']);
    await waitFor(() => expect(screen.getByText('保存全部修改').closest('button')).toHaveProperty('disabled', true));
  });

  it('falls back to the cached list when the list cannot load', async () => {
    localStorage.setItem(MODEL_LIST_CACHE_KEY, JSON.stringify([{ id: 9, model_name: 'cached-model', display_name: '缓存模型', model_type: 'drawing', is_active: true }]));
    fakeApi.handler = (_m, path) => {
      if (path === '/admin/models') throw refusal(500, { detail: '数据库繁忙' });
      return {};
    };
    render(<AntApp><ModelConfigManager /></AntApp>);
    await screen.findByText('加载模型列表失败: 数据库繁忙');
    expect(await screen.findByText('缓存模型')).toBeTruthy();
  });
});
