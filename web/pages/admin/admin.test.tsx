import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);

import { adminApi, refusalText } from './adminApi';
import { taskTypeDisplayName, entryRoutes } from './taskTypeNames';
import { maskKey } from './AdminApiKeys';
import { entryDefaults } from './functionEntries';
import { mergeTaskType, modelsForKind, toBillingModel } from './taskTypeRows';
import { planPayload, validationText, NEW_PLAN_DEFAULTS } from './planForm';
import { adjustOutcomeText, adjustRequest, batchResult, defaultAdjustRemark, packChange, packResult, subscriptionPreview } from './pointsAdmin';
import { nextSort, sortAnnouncements } from './announcementSort';
import { AdminAnnouncements } from './AdminAnnouncements';
import { ANNOUNCEMENT_CHANGED_EVENT } from '../../shell/layout/notices';
import type { ModelConfig, TaskTypeConfig } from '../../services/cloud/taskTypes';

describe('task type names', () => {
  it.each([
    ['main_image', '超能主图|生成主图'],
    ['text2img', '绘图引擎|文生图（自动识别·走 drawing）'],
    ['img2img', '绘图引擎|图生图（自动识别·走 drawing）'],
    ['detail_inspiration', '详情页-灵感'],
    ['video_clone_storyboard', '图生视频|复刻分镜关键帧图生成'],
    ['detail_page', '超能详情'],
    ['unknown_kind', '库里的名字'],
  ])('%s is shown as %s', (id, name) => {
    expect(taskTypeDisplayName(id, '库里的名字')).toBe(name);
  });

  it('lists the 15 function routes that carry an entry key, with their menu labels', () => {
    const routes = entryRoutes();
    expect(routes).toHaveLength(15);
    expect(routes.find((r) => r.key === 'white_background')).toEqual({ route: '/ecommerce/white-background', key: 'white_background', label: '白底图' });
  });
});

describe('provider keys', () => {
  it('masks a key to its first and last four characters', () => {
    expect(maskKey('abcd1234efgh5678')).toBe('abcd****5678');
    expect(maskKey('short')).toBe('****');
    expect(maskKey('sk-a****wxyz')).toBe('sk-a****wxyz');
  });

  it('never writes a model key to the console', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    fakeApi.handler = () => ({ success: true });
    await adminApi.createModel({ model_name: 'm', api_key: 'sk-secret-value', api_headers: { Authorization: 'Bearer sk-h' } });
    const text = JSON.stringify(log.mock.calls);
    expect(text).toContain('[ADMIN API] createModel called with:');
    expect(text).toContain('[ADMIN API] Field names:');
    expect(text).not.toContain('sk-secret-value');
    expect(text).not.toContain('sk-h');
    expect(fakeApi.calls.at(-1)!.body).toMatchObject({ api_key: 'sk-secret-value' });
    log.mockRestore();
  });

  it('takes a refusal text from the service reason', () => {
    expect(refusalText(refusal(403, { detail: '需要管理员权限' }), 'x')).toBe('需要管理员权限');
    expect(refusalText(refusal(422, { detail: [{ msg: 'a' }, { msg: 'b' }] }), 'x')).toBe('a; b');
    expect(refusalText(null, '保存失败')).toBe('保存失败');
  });
});

describe('function entry defaults', () => {
  it.each([
    ['main_image', '/ecommerce/main-image', { entry_location: 'ecommerce', model_type: 'drawing', capability: 'text2img', allow_user_select: true, is_open_to_users: true }],
    ['expand', '/ecommerce/expand', { entry_location: 'ecommerce', model_type: 'drawing', capability: 'image_upscale', allow_user_select: false, is_open_to_users: false }],
    ['video', '/media/image-to-video', { entry_location: 'media', model_type: 'video', capability: 'text2video', allow_user_select: true, is_open_to_users: false }],
    ['image_analysis', '/analysis/image', { entry_location: 'workflow', model_type: 'drawing', capability: 'ecommerce_main', allow_user_select: true, is_open_to_users: false }],
    ['mass', '/media/mass', { entry_location: 'media', model_type: 'video', capability: 'text2video', allow_user_select: true, is_open_to_users: false }],
  ])('%s starts as its table says', (key, route, expected) => {
    expect(entryDefaults(key, route)).toEqual(expected);
  });
});

describe('task-type rows', () => {
  const rows = [
    { id: 1, task_id: 'main_image', task_name: 'a', level_multiplier: 1 },
    { id: 2, task_id: 'drawing', task_name: 'b', level_multiplier: 1 },
  ] as TaskTypeConfig[];

  it('merges a saved row by id or task id, and appends a new one', () => {
    expect(mergeTaskType(rows, { id: 1, task_id: 'main_image', task_name: 'a', level_multiplier: 2 } as TaskTypeConfig)[0].level_multiplier).toBe(2);
    expect(mergeTaskType(rows, { id: 99, task_id: 'drawing', task_name: 'b', level_multiplier: 3 } as TaskTypeConfig)[1].level_multiplier).toBe(3);
    expect(mergeTaskType(rows, { id: 5, task_id: 'outpaint', task_name: 'c' } as TaskTypeConfig)).toHaveLength(3);
  });

  it('keeps only billing figures of a model and offers active models of the kind', () => {
    const raw = { id: 7, model_name: 'n', alias: '', display_name: 'N', model_type: 'image', is_active: 1, api_key: 'k' } as unknown as ModelConfig;
    const m = toBillingModel(raw);
    expect(m).toEqual({ id: 7, modelName: 'n', name: 'N', type: 'image', active: true, billingMode: 'per_call', baseCost: 10, perKCost: null, videoBaseCost: null, videoPerSecondCost: null });
    expect(JSON.stringify(m)).not.toContain('"k"');
    expect(modelsForKind([m, { ...m, id: 8, type: 'video' }, { ...m, id: 9, active: false }], 'drawing').map((x) => x.id)).toEqual([7]);
  });
});

describe('plan form', () => {
  it('sends a pack without prices and with its options as numbers', () => {
    const body = planPayload({ ...NEW_PLAN_DEFAULTS, name: ' 资源包 ', planType: 'topup', rechargeOptionsText: '100, x,200,0' }, true);
    expect(body).toMatchObject({ name: '资源包', includedPoints: 0, rechargeOptions: [100, 200], defaultRecharge: 100, discountRate: 0.01, pointsPerYuan: 25 });
    expect('monthlyPrice' in body).toBe(false);
    expect('code' in body).toBe(false);
  });

  it('sends empty prices as absent and keeps the code only when creating', () => {
    const v = { ...NEW_PLAN_DEFAULTS, name: '月卡', code: 'month-card', yearPrice: '  ' };
    expect(planPayload(v, true)).toMatchObject({ monthlyPrice: '99.00', includedPoints: 1000, code: 'month-card' });
    expect('yearPrice' in planPayload(v, true)).toBe(false);
    expect('code' in planPayload(v, false)).toBe(false);
  });

  it('names the first failing field by its path', () => {
    expect(validationText({ errorFields: [{ name: ['monthlyPrice'], errors: ['monthly/yearly 套餐必须填月付价格', 'x'] }] })).toBe(
      'monthlyPrice: monthly/yearly 套餐必须填月付价格',
    );
    expect(validationText({})).toBeNull();
  });
});

describe('points administration', () => {
  it('a change of −50 on a pack of 30 shows a result of 0, and editing the result sets the change', () => {
    expect(packResult(30, -50)).toBe(0);
    expect(packChange(30, 0)).toBe(-30);
    expect(packChange(30, 100)).toBe(70);
  });

  it('builds the adjustment with its default remark', () => {
    expect(adjustRequest(4, -50, '  ')).toEqual({ userId: 4, action: 'subtract', amount: 50, remark: '资源包扣减: 50 珀币' });
    expect(adjustRequest(4, 20, '充值 - 小王')).toEqual({ userId: 4, action: 'add', amount: 20, remark: '充值 - 小王' });
    expect([defaultAdjustRemark(-30, '小王'), defaultAdjustRemark(30, '小王')]).toEqual(['扣减 - 小王', '充值 - 小王']);
  });

  it.each([
    // action, amount asked, pack before, answer, toast
    ['subtract', 50, 30, { success: true, resourcePack: 0 }, '资源包扣减成功: 30 珀币'],
    ['subtract', 20, 30, { success: true, resourcePack: 10 }, '资源包扣减成功: 20 珀币'],
    ['add', 1500, 30, { success: true, resourcePack: 1530 }, '资源包充值成功: +1,500 珀币'],
    ['subtract', 50, 30, {}, '资源包扣减成功: 30 珀币'],
    ['add', 5, 0, null, '资源包充值成功: +5 珀币'],
  ] as const)('%s %d from %d answered %j reports %j', (action, amount, before, answer, text) => {
    expect(adjustOutcomeText(action, amount, before, answer)).toBe(text);
  });

  it('a yearly subscription of 2 years shows "× 24月"', () => {
    const p = subscriptionPreview('yearly', 100, 2, new Date(2024, 0, 31));
    expect(p.monthsLine).toBe('× 24月 = 2400 珀币/月');
    expect(p.periodLine).toBe('开始: 2024-01-31 → 到期: 2026-01-31 (2年)');
    expect(p.note).toBe('月额度覆盖现有额度,不叠加 · 每月今日重置');
    expect(p.remark).toBe('yearly:100:2');
    expect(subscriptionPreview('monthly', 10, 1, new Date(2024, 0, 31)).periodLine).toBe('开始: 2024-01-31 → 到期: 2024-02-29 (1个月)');
  });

  it('reports batches', () => {
    expect(batchResult('启用', 3, 0)).toBe('已成功启用 3 个用户');
    expect(batchResult('禁用', 2, 1)).toBe('操作完成：成功 2，失败 1');
    expect(batchResult('归档', 2, 1)).toBe('归档完成：成功 2，失败 1');
  });
});

describe('announcements', () => {
  const list = [
    { id: 1, title: 'a', content: '', type: 'public', level: 'warning', createdAt: '2024-01-02T00:00:00Z' },
    { id: 2, title: 'b', content: '', type: 'admin_alert', level: 'info', createdAt: '2024-01-03T00:00:00Z' },
    { id: 3, title: 'c', content: '', type: 'public', level: 'error', createdAt: '2024-01-01T00:00:00Z' },
  ];

  it('sorts by creation time newest first; the same header flips, another starts descending', () => {
    let sort = { column: 'createdAt' as const, direction: 'desc' as const } as Parameters<typeof nextSort>[0];
    expect(sortAnnouncements(list, sort).map((a) => a.id)).toEqual([2, 1, 3]);
    sort = nextSort(sort, 'createdAt');
    expect(sortAnnouncements(list, sort).map((a) => a.id)).toEqual([3, 1, 2]);
    sort = nextSort(sort, 'id');
    expect(sort).toEqual({ column: 'id', direction: 'desc' });
    expect(sortAnnouncements(list, sort).map((a) => a.id)).toEqual([3, 2, 1]);
    const byType = sortAnnouncements(list, { column: 'type', direction: 'asc' }).map((a) => a.type);
    expect(byType).toEqual(['admin_alert', 'public', 'public']);
    // By the label text (紧急, 提醒, 信息 in pinyin order), not by the key.
    expect(sortAnnouncements(list, { column: 'level', direction: 'asc' }).map((a) => a.level)).toEqual(['error', 'warning', 'info']);
  });

  beforeEach(() => {
    fakeApi.calls = [];
  });
  afterEach(() => cleanup());

  it('deleting five selected with two refusals reports 3/5 and tells the notices once', async () => {
    const five = [1, 2, 3, 4, 5].map((id) => ({ id, title: '公告' + id, content: 'x', type: 'public', level: 'info', active: true, createdAt: '2024-01-0' + id + 'T00:00:00Z' }));
    fakeApi.handler = (method, path) => {
      if (method === 'GET') return { success: true, items: five };
      if (method === 'DELETE' && (path.endsWith('/2') || path.endsWith('/4'))) throw refusal(500, { detail: 'x' });
      return { success: true };
    };
    const changed = vi.fn();
    window.addEventListener(ANNOUNCEMENT_CHANGED_EVENT, changed);
    render(<AntApp><AdminAnnouncements /></AntApp>);
    await screen.findByText('公告5');
    const header = document.querySelector('thead .ant-checkbox-input') as HTMLInputElement;
    fireEvent.click(header);
    expect(await screen.findByText('已选 5 项')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /删除选中/ }));
    const confirm = (await screen.findAllByText('确定删除选中的 5 条公告？'))[0];
    const dialog = confirm.closest('.ant-modal-confirm') as HTMLElement;
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: /确\s*定|OK/ }));
    });
    expect(await screen.findByText('已删除 3/5 条')).toBeTruthy();
    await waitFor(() => expect(changed).toHaveBeenCalledTimes(1));
    expect(fakeApi.calls.filter((c) => c.method === 'DELETE')).toHaveLength(5);
    window.removeEventListener(ANNOUNCEMENT_CHANGED_EVENT, changed);
  });
});
