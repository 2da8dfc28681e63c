import '../services/testing/domShims';
import { afterEach, expect, it, vi } from 'vitest';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import type { AxiosAdapter } from 'axios';
import { http } from './apiClient';
import { App } from './App';

// A signed-in start with a task still running from the last session; the store restores it when
// its module loads, so the storage is filled before the imports.
vi.hoisted(() => {
  localStorage.clear();
  localStorage.setItem('qz_token', 't');
  localStorage.setItem('qz_user_info', JSON.stringify({ id: 1, isAdmin: false, username: 'u' }));
  localStorage.setItem(
    'qz_running_tasks',
    JSON.stringify([{ id: 42, taskNo: 'T42', taskType: 'image_analysis', status: 'running', prompt: '', submittedAt: Date.now() }]),
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// The frame and the sign-in state render first; configuration, status, notices and the poller's
// first cycle follow the first frame, and the poller takes the task the store restored.
it('asks the service nothing before the first frame, then runs the start-up requests and polls the restored task', async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  // Frames come only when the test draws them; the kit's animations ask for frames too.
  let frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
  const drawFrame = () => {
    const due = frames;
    frames = [];
    for (const cb of due) cb(performance.now());
  };
  const asked: { url: string; body?: string }[] = [];
  const adapter: AxiosAdapter = async (config) => {
    asked.push({ url: config.url ?? '', body: typeof config.data === 'string' ? config.data : undefined });
    return { status: 200, data: { success: true, items: [], results: [] }, statusText: '', headers: {}, config, request: {} };
  };
  http.defaults.adapter = adapter;

  render(
    <MemoryRouter initialEntries={['/login']}>
      <App />
    </MemoryRouter>,
  );
  await act(async () => {
    await new Promise((r) => setTimeout(r, 50));
  });
  expect(asked.map((a) => a.url)).toEqual([]);

  await act(async () => {
    drawFrame();
    drawFrame();
    await new Promise((r) => setTimeout(r, 0));
  });
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => setTimeout(() => cb(performance.now()), 16));
  await waitFor(() => expect(asked.find((a) => a.url === '/tasks/batch-poll')?.body).toContain('42'));
  const urls = asked.map((a) => a.url);
  for (const url of ['/task-types', '/system/status', '/admin/announcements/active', '/function-entries/sidebar/status'])
    expect(urls).toContain(url);
});
