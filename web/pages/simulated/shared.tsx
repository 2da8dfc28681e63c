// Pieces the simple workbench pages share: the title icons with the help dialog, staged
// uploads, the fixed wait, and saving or downloading the shown image.

import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Space, Tooltip } from 'antd';
import { useState } from 'react';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { toast } from '../../kits/generation/toast';
import { pageWriteAllowed } from '../../shell/pageMemory';
import { saveToWork } from '../../services/files/saveImage';
import { downloadFile } from '../../services/files/downloadFile';
import { saveDownload } from '../../services/hostKit';
import { persistableImageUrl } from '../postprocess/sourceImage';
import placeholderUrl from './assets/placeholder-1024.png';

export const PLACEHOLDER_IMAGE = placeholderUrl;

export function TitleIcons({ onReset, help }: { onReset: () => void; help: string }) {
  const [open, setOpen] = useState(false);
  return (
    <Space size={12}>
      <Tooltip title="刷新页面">
        <ReloadOutlined aria-label="刷新页面" onClick={onReset} style={{ cursor: 'pointer' }} />
      </Tooltip>
      <Tooltip title="查看帮助">
        <QuestionCircleOutlined aria-label="查看帮助" onClick={() => setOpen(true)} style={{ cursor: 'pointer' }} />
      </Tooltip>
      <HelpDialog open={open} onClose={() => setOpen(false)} text={help} width={600} title="帮助" />
    </Space>
  );
}

export const simulatedWait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export const isImage = (f: File | undefined | null): f is File => Boolean(f && f.type.startsWith('image/'));

/** A chosen file as an address that survives a reload (staged, else a PNG data URL). */
export function stageUpload(file: File, rootPath: string | null | undefined, pageKey: string, logTag: string): Promise<string> {
  return persistableImageUrl(file, rootPath, pageKey, logTag);
}

/** Saves the shown image into works/其它; answers whether it was saved. */
export async function saveShownToWorks(rootPath: string | null | undefined, url: string | null | undefined): Promise<boolean> {
  if (!rootPath) {
    toast('warning', '请先选择项目目录');
    return false;
  }
  if (!url) {
    toast('warning', '请先生成图片');
    return false;
  }
  try {
    await saveToWork(rootPath, url, '其它');
    toast('success', '已保存到作品库');
    return true;
  } catch (e) {
    console.error('[保存到作品库] 失败:', e);
    toast('error', '保存失败');
    return false;
  }
}

/** Downloads the shown image as "<title>-<ms>.png". */
export async function downloadShown(url: string | null | undefined, title: string): Promise<void> {
  if (!url) {
    toast('warning', '请先生成图片');
    return;
  }
  toast('info', '开始下载图片');
  try {
    const bytes = await downloadFile(url, true);
    await saveDownload(new Blob([bytes as BlobPart], { type: 'image/png' }), `${title}-${Date.now()}.png`);
  } catch (e) {
    toast('error', e instanceof Error && e.message ? e.message : '下载失败');
  }
}

/** Session storage that never keeps a blob address. */
export function readSession<T>(key: string, fallback: T): T {
  try {
    const raw = sessionStorage.getItem(key);
    return raw ? (JSON.parse(raw) as T) : fallback;
  } catch {
    return fallback;
  }
}

export function writeSession(key: string, value: unknown): void {
  if (!pageWriteAllowed(key)) return;
  try {
    const text = JSON.stringify(value, (_k, v) => (typeof v === 'string' && v.startsWith('blob:') ? null : v));
    if (value === null || value === undefined || value === '') sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, text);
  } catch {
    /* storage full: the page is simply not remembered */
  }
}
