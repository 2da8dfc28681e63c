import { afterEach, describe, expect, it, vi } from 'vitest';
import { passwordStrength } from './passwordRules';
import { resetTokenFromHash, signInTarget } from './LoginPage';
import { OPEN_WITHOUT_TOKEN, RESET_FRAGMENT, startsOnSignIn } from './login/links';
import { chipText, checkTitle, isQueueFailure, lookOf, sizeText } from './SystemStatusBadge';
import { calculateEstimatedPoints } from '../services/tasks/costEstimator';
import { handleGlobalHotkey, buildDebugDump } from './hotkeys';
import { looksLikeStructuredAnalysis } from './structuredText';
import { formatPoints } from './pointsFormat';

afterEach(() => vi.restoreAllMocks());

describe('sign-in page rules', () => {
  it.each([
    [null, '/projects'],
    ['/', '/projects'],
    ['/login', '/projects'],
    ['/ecommerce/detail-page', '/ecommerce/detail-page'],
  ])('return path %j goes to %s', (from, target) => {
    expect(signInTarget(from)).toBe(target);
  });

  it.each([
    ['#/reset-password?token=abc', 'abc'],
    ['#/reset-password?x=1&token=a%2Bb%20c', 'a+b c'],
    ['#/reset-password', ''],
    ['#/reset-password?token=%E0%A4%A', '%E0%A4%A'],
  ])('reset token of %s is %j', (hash, token) => {
    expect(resetTokenFromHash(hash)).toBe(token);
  });

  // The start page's preload runs the function's own text, outside its module: both must agree.
  it.each([
    ['/index.html', '', false],
    ['/', '', false],
    ['/projects', '', false],
    ['/login', '', true],
    ['/ecommerce/main-image', '', true],
    ['/', '#/reset-password?token=abc', true],
    ['/projects', '#/reset-password?token=abc', true],
  ])('a start at %s%s without a session shows the sign-in page first: %s', (path, hash, expected) => {
    expect(startsOnSignIn(path, hash, OPEN_WITHOUT_TOKEN, RESET_FRAGMENT)).toBe(expected);
    const standalone = new Function('return ' + startsOnSignIn.toString())() as typeof startsOnSignIn;
    expect(standalone(path, hash, OPEN_WITHOUT_TOKEN, RESET_FRAGMENT)).toBe(expected);
  });

  it.each([
    ['', 0, '非常弱'],
    ['abc', 1, '弱'],
    ['abcdefgh', 2, '中等'],
    ['Abcdefgh', 3, '强'],
    ['Abcdefg1', 4, '非常强'],
    ['Abcdef1!', 5, '非常强'],
  ])('strength of %j is %i (%s)', (pw, score, label) => {
    const s = passwordStrength(pw);
    expect(s.score).toBe(score);
    expect(s.label).toBe(label);
    expect(s.fraction).toBe(score / 5);
  });
});

describe('status chip', () => {
  it('reads "系统需注意" before any answer, the answer after, error after a failure', () => {
    expect(chipText(null, null)).toBe('系统需注意');
    expect(chipText({ overall: 'ok' }, null)).toBe('系统正常');
    expect(chipText(null, 'Network Error')).toBe('系统异常');
    expect(chipText({ overall: 'strange' }, null)).toBe('系统异常');
  });

  it('names a queue failure in the error state only', () => {
    const celery = { status: 'warn', message: 'Worker 无活跃进程' };
    expect(isQueueFailure(celery)).toBe(true);
    expect(isQueueFailure({ status: 'warn', message: '慢' })).toBe(false);
    expect(isQueueFailure({ status: 'error' })).toBe(true);
    expect(chipText({ overall: 'error', checks: { celery } }, null)).toBe('⚠ 系统·任务队列离线');
    expect(chipText({ overall: 'warn', checks: { celery } }, null)).toBe('系统需注意');
    expect(lookOf('nope').label).toBe('系统异常');
  });

  it.each([
    ['provider_gsrai', '服务商 GSRAI', '服务G'],
    ['provider_memefast', '服务商 GPT (魔因)', '服务M'],
    ['provider_cos', '服务商 腾讯云 COS', '云COS'],
    ['provider_other', '服务商 其它', '服务商 其它'],
    ['database', '服务商 GSRAI', '服务商 GSRAI'],
  ])('check %s labelled %s is titled %s', (name, label, title) => {
    expect(checkTitle(name, { label })).toBe(title);
  });
});

describe('points estimate', () => {
  const config = (over: Record<string, unknown> = {}) => ({ id: 1, task_id: 'drawing', task_name: '绘图', primary_model_type: 'drawing', level_multiplier: 1.5, ...over });
  const state = (models: Record<string, unknown>[], configs = [config()]) => ({
    taskTypeConfigs: configs as never[],
    modelConfigs: models as never[],
    billingConfig: { llm_points_per_call: 5 },
  });
  const paramModel = { id: 1, model_name: 'p', model_type: 'drawing', is_default: true, billing_mode: 'param', base_cost: 40, per_k_cost: 5 };

  it.each([
    ['worked example: 2K, count 2', state([paramModel]), ['drawing', 1, 1024, 1024, '2K', undefined, 2], 135],
    ['width 1919 is tier 1', state([paramModel]), ['drawing', 1, 1919, 100, undefined, undefined, 1], 60],
    ['width 1920 is tier 2', state([paramModel]), ['drawing', 1, 1920, 100, undefined, undefined, 1], 67],
    ['3840 is tier 4', state([paramModel]), ['drawing', 1, 3840, 100, undefined, undefined, 1], 82],
    ['a resolution word wins over the size', state([paramModel]), ['drawing', 1, 3840, 3840, '1k', undefined, 1], 60],
    ['per_call is flat', state([{ ...paramModel, billing_mode: 'per_call' }]), ['drawing', 1, 4096, 4096, '4K', undefined, 3], 180],
    ['a price of 0 stays 0', state([{ ...paramModel, base_cost: 0, per_k_cost: 0 }]), ['drawing', 1, 1024, 1024, '2K', undefined, 1], 0],
    ['no multiplier gives 0', state([paramModel], [config({ level_multiplier: null })]), ['drawing', 1, 1024, 1024, '1K', undefined, 1], 0],
    [
      'video multiplies by duration and count',
      state([{ ...paramModel, model_type: 'video' }], [config({ task_id: 'image_to_video', primary_model_type: 'video', level_multiplier: 1 })]),
      ['image_to_video', 1, 1024, 1024, '1K', 8, 2],
      640,
    ],
  ])('%s', (_name, s, args, points) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const [t, id, w, h, r, d, c] = args as [string, number, number, number, string | undefined, number | undefined, number];
    expect(calculateEstimatedPoints(s, t, id, w, h, r, d, c)).toBe(points);
  });
});

describe('hotkeys', () => {
  const event = (key: string, extra: Partial<KeyboardEvent> = {}) => {
    const e = new KeyboardEvent('keydown', { key, cancelable: true, ...extra });
    return e;
  };

  it('F12 in a browser keeps its default and raises nothing', async () => {
    const invoke = vi.fn().mockRejectedValue('Command toggle_devtools not found');
    const e = event('F12');
    handleGlobalHotkey(e, { invoke, isDesktop: () => false, reload: vi.fn(), toast: null });
    await Promise.resolve();
    expect(e.defaultPrevented).toBe(false);
    expect(invoke).toHaveBeenCalledWith('toggle_devtools');
  });

  it('F5 and Ctrl+R reload, F9 clears the caches first', () => {
    const reload = vi.fn();
    const deps = { invoke: vi.fn(), isDesktop: () => false, reload, toast: null };
    const f5 = event('F5');
    handleGlobalHotkey(f5, deps);
    handleGlobalHotkey(event('r', { ctrlKey: true }), deps);
    localStorage.setItem('qz_cache_x', '{}');
    localStorage.setItem('qz_token', 't');
    handleGlobalHotkey(event('F9'), deps);
    expect(reload).toHaveBeenCalledTimes(3);
    expect(f5.defaultPrevented).toBe(true);
    expect(localStorage.getItem('qz_cache_x')).toBeNull();
    expect(localStorage.getItem('qz_token')).toBe('t');
  });

  it('the F10 dump ends with the first 200 characters of the markup inside "root", or "null" without it', () => {
    expect(buildDebugDump().split('\n')[3]).toBe('root: null');
    const root = document.createElement('div');
    root.id = 'root';
    const markup = '<div class="app-layout"><header>琥珀杯具旗舰店</header><p>' + '页'.repeat(300) + '</p></div>';
    root.innerHTML = markup;
    document.body.appendChild(root);
    const lines = buildDebugDump().split('\n');
    root.remove();
    expect(lines).toHaveLength(4);
    expect(lines[3]).toBe('root: ' + markup.slice(0, 200));
    expect(lines[3].startsWith('root: <div class="app-layout"><header>琥珀杯具旗舰店</header><p>页页')).toBe(true);
  });

  it.each([
    ['a text', '磁盘已满'],
    ['an Error', new Error('磁盘已满')],
  ])('F10 that cannot save, rejected with %s, says "保存失败: " and the reason itself', async (_kind, refusal) => {
    const error = vi.fn();
    const invoke = vi.fn().mockRejectedValue(refusal);
    // The host answers the desktop folder; the save itself is refused.
    const kit = vi.fn().mockResolvedValue('/home/seller/Desktop/');
    window.__PRAVEN_HOST__ = { apiBase: '', localFileBase: '', invoke, kit, listen: vi.fn() };
    try {
      handleGlobalHotkey(event('F10'), { invoke, isDesktop: () => true, reload: vi.fn(), toast: { success: vi.fn(), error } });
      await vi.waitFor(() => expect(error).toHaveBeenCalled());
    } finally {
      delete window.__PRAVEN_HOST__;
    }
    expect(invoke).toHaveBeenCalledWith('save_text_file', expect.objectContaining({ path: '/home/seller/Desktop/debug_log.txt' }));
    expect(error).toHaveBeenCalledWith('保存失败: 磁盘已满');
  });

  it('the F10 dump never carries the address query or fragment', () => {
    window.history.replaceState(null, '', '/login?x=1#/reset-password?token=secret');
    const text = buildDebugDump();
    expect(text.split('\n')[0]).toBe('URL: ' + window.location.origin + '/login');
    expect(text).not.toContain('secret');
    window.history.replaceState(null, '', '/');
  });
});

describe('storage sizes of the status badge', () => {
  it.each([
    [0, '0 B'],
    [undefined, '0 B'],
    ['0', '0 B'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5 MB'],
    ['12.3 MB', '12.3 MB'],
    [-4, '0 B'],
  ])('%j shows as %j', (value, text) => {
    expect(sizeText(value)).toBe(text);
  });
});

describe('points figures', () => {
  it.each([
    [1000000, '1,000,000'],
    [12345, '12,345'],
    [999, '999'],
    [12.5, '12.5'],
    [0.333, '0.33'],
    [-2500, '-2,500'],
    [-0, '0'],
    [NaN, '0'],
    ['3000', '3,000'],
    [undefined, '0'],
  ])('%j is written %j', (value, text) => {
    expect(formatPoints(value)).toBe(text);
  });
});

describe('analysis text detection', () => {
  it.each([
    ['', false],
    ['a red cup on a table', false],
    ['x'.repeat(1001), true],
    ['前言【STRUCTURED_DATA】{}', true],
    ['核心卖点：耐用', true],
  ])('%j → %s', (text, expected) => {
    expect(looksLikeStructuredAnalysis(text)).toBe(expected);
  });
});

describe('model capabilities', () => {
  it('resolves the selected id to its model name, and accepts a name as it is', async () => {
    const { renderHook, cleanup } = await import('@testing-library/react');
    const { useStore } = await import('./store');
    const { useModelCapabilities } = await import('./useModelCapabilities');
    useStore.setState({
      selectedDrawingModel: '1001',
      modelConfigs: [{ id: 1001, model_name: 'nano-banana-2' }] as never[],
      capabilityMatrix: { 'nano-banana-2': ['text2img', 'img2img'], edit: ['inpainting', 'img2video'] },
    });
    const byId = renderHook(() => useModelCapabilities());
    expect(byId.result.current.modelName).toBe('nano-banana-2');
    expect(byId.result.current.supportsText2img).toBe(true);
    expect(byId.result.current.supportsInpainting).toBe(false);
    const byName = renderHook(() => useModelCapabilities('edit'));
    expect(byName.result.current.checkCapabilities(['inpainting', 'upscale'])).toEqual({ inpainting: true, upscale: false });
    expect(byName.result.current.supportsVideo).toBe(true);
    useStore.setState({ selectedDrawingModel: 'edit' });
    expect(renderHook(() => useModelCapabilities()).result.current.supportsInpainting).toBe(true);
    cleanup();
  });
});
