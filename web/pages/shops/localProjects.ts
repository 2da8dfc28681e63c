// The shop list: kept in the web view's local storage, each entry pointing at a shop folder.
import { apiClient } from '../../shell/apiClient';

export interface Project {
  id: number;
  userId: number;
  name: string;
  description?: string;
  platform: string;
  category: string;
  rootPath: string;
  createdAt: string;
  updatedAt: string;
}

export const PROJECTS_KEY = 'qz_projects';

export const PLATFORM_OPTIONS = Object.freeze([
  { label: '淘宝', value: 'taobao' },
  { label: '京东', value: 'jd' },
  { label: '拼多多', value: 'pdd' },
  { label: '抖音电商', value: 'douyin' },
]);

export function platformLabel(value: string | undefined): string {
  return PLATFORM_OPTIONS.find((o) => o.value === value)?.label ?? value ?? '';
}

// Ids stay unique across restarts because the counter starts from the load time.
let idCounter = Date.now();
const nextId = () => ++idCounter;

function readList(): Project[] {
  try {
    const raw = localStorage.getItem(PROJECTS_KEY);
    if (!raw) return [];
    const parsed = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

function writeList(list: Project[]): void {
  try {
    localStorage.setItem(PROJECTS_KEY, JSON.stringify(list));
  } catch (error) {
    console.error('[localProjects] 保存失败:', error);
  }
}

export async function listLocalProjects(): Promise<Project[]> {
  return readList();
}

export interface NewProjectFields {
  name: string;
  description?: string;
  platform?: string;
  category?: string;
  rootPath: string;
}

export async function createLocalProject(fields: NewProjectFields): Promise<Project> {
  const now = new Date().toISOString();
  const project: Project = {
    id: nextId(),
    userId: 0,
    name: fields.name,
    description: fields.description,
    platform: fields.platform || 'taobao',
    category: fields.category || '',
    rootPath: fields.rootPath,
    createdAt: now,
    updatedAt: now,
  };
  if (project.description === undefined) delete project.description;
  writeList([...readList(), project]);
  return project;
}

export async function importLocalProject(rootPath: string): Promise<Project> {
  const list = readList();
  const existing = list.find((p) => p.rootPath === rootPath);
  if (existing) return existing;
  const segments = rootPath.split(/[\\/]/);
  const name = segments[segments.length - 1] || '未命名店铺';
  const now = new Date().toISOString();
  const project: Project = { id: nextId(), userId: 0, name, platform: 'taobao', category: '', rootPath, createdAt: now, updatedAt: now };
  writeList([...list, project]);
  return project;
}

export type ProjectUpdate = Partial<Pick<Project, 'name' | 'description' | 'platform' | 'category' | 'rootPath'>>;

/** Replaces the given fields; a field given as absent is removed from the entry. */
export async function updateLocalProject(id: number, fields: ProjectUpdate): Promise<Project> {
  const list = readList();
  const index = list.findIndex((p) => p.id === id);
  if (index < 0) throw new Error('店铺不存在');
  const next: Record<string, unknown> = { ...list[index] };
  for (const [key, value] of Object.entries(fields)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  next.updatedAt = new Date().toISOString();
  list[index] = next as unknown as Project;
  writeList(list);
  return list[index];
}

/** Drops the entry only; the shop folder stays on disk. */
export async function removeLocalProject(id: number): Promise<void> {
  writeList(readList().filter((p) => p.id !== id));
}

/**
 * A category name from the service becomes part of a folder name: it must not carry path
 * characters, control characters or a dot name that would move the shop folder.
 */
export function cleanShopCategory(category: string | null | undefined): string {
  const text = String(category ?? '')
    .replace(/[\\/:*?"<>|]/g, '')
    .replace(/[\u0000-\u001f\u007f\u2028\u2029]/g, '')
    .replace(/^[\s.]+|[\s.]+$/g, '');
  return text === '.' || text === '..' ? '' : text;
}

export function buildShopRootPath(folder: string, name: string, category?: string | null): string {
  const sep = folder.includes('\\') ? '\\' : '/';
  const base = folder.replace(/[\\/]+$/, '');
  const cat = cleanShopCategory(category);
  return `${base}${sep}${name}${cat ? `_${cat}` : ''}`;
}

export interface CategoryOption {
  label: string;
  value: string;
}

/** Shop categories offered by the service; [] when the call fails. */
export async function getPresetCategories(): Promise<CategoryOption[]> {
  try {
    const answer = await apiClient.get<{ categories?: unknown }>('/presets/categories');
    const list = Array.isArray(answer?.categories) ? answer.categories : [];
    const out: CategoryOption[] = [];
    for (const c of list) {
      if (!c || typeof c !== 'object') continue;
      const r = c as { name?: unknown; code?: unknown; id?: unknown };
      const text = (typeof r.name === 'string' && r.name) || (typeof r.code === 'string' && r.code) || (r.id !== undefined && r.id !== null ? String(r.id) : '');
      if (text) out.push({ label: text, value: text });
    }
    return out;
  } catch {
    return [];
  }
}

export interface WebProjectMeta {
  projectId: number;
  name: string;
  rootPath: string;
  platform: string;
  category: string;
  createdAt: string;
  version: string;
}

/** The page's form of "projectMeta.json", two-space JSON with its keys in this order. */
export function buildWebProjectMeta(project: Project, now = new Date()): string {
  const meta: WebProjectMeta = {
    projectId: project.id,
    name: project.name,
    rootPath: project.rootPath,
    platform: project.platform,
    category: project.category || '',
    createdAt: now.toISOString(),
    version: '1.0',
  };
  return JSON.stringify(meta, null, 2);
}

export interface DetectedMeta {
  name: string;
  platform: string;
  category: string;
  version: string;
}

/** How a stored "projectMeta.json" (either form) is shown; null when there is none. */
export function describeProjectMeta(meta: Record<string, unknown> | null | undefined): DetectedMeta | null {
  if (!meta || typeof meta !== 'object' || Array.isArray(meta)) return null;
  const text = (v: unknown) => (typeof v === 'string' && v ? v : '');
  return {
    name: text(meta.projectName) || text(meta.name) || '未知',
    platform: text(meta.platform) || 'taobao',
    category: text(meta.category),
    version: text(meta.version) || '1.0',
  };
}
