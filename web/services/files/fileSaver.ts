// Saves a result address into the works or materials library.
import { sessionHeaders } from '../../shell/session';
import { isDesktopShell } from '../hostKit';
import { downloadFile, fetchWithTimeout, pageImageBytes } from './downloadFile';
import { isKnownMediaSignature } from './mediaSignature';
import { ProjectFolderService } from './ProjectFolderService';

async function browserChain(url: string): Promise<Uint8Array> {
  const isHttp = /^https?:\/\//i.test(url);
  const sameOrigin = !isHttp || url.startsWith(location.origin);
  // `viaProxy`: the service's proxy, which answers a signed-in caller only.
  const attempt = async (u: string, ms: number, viaProxy?: boolean) => {
    const res = await fetchWithTimeout(u, ms, viaProxy ? { headers: sessionHeaders() } : {});
    if (!res.ok) {
      if (viaProxy) console.warn('[downloadFile] 代理返回非200:', res.status, url.slice(0, 60));
      return null;
    }
    const b = new Uint8Array(await res.arrayBuffer());
    return isKnownMediaSignature(b) ? b : null;
  };
  if (sameOrigin) {
    try {
      const b = await attempt(url, 10000);
      if (b) return b;
    } catch {
      /* fall through */
    }
  }
  if (isHttp) {
    try {
      const b = await attempt(`/api/v1/proxy/proxy-image-url?url=${encodeURIComponent(url)}`, 30000, true);
      if (b) return b;
    } catch (e) {
      console.warn('[downloadFile] 代理下载异常:', e);
    }
  }
  try {
    const b = await pageImageBytes(url);
    if (b && isKnownMediaSignature(b)) return b;
  } catch {
    /* fall through */
  }
  throw new Error('图片下载失败（所有方式均不可用）: ' + url.slice(0, 80));
}

// In the host the relative proxy path would reach the packaged origin, so the shared chain
// (native download, then the service's proxy) is used there.
const fetchBytes = (url: string) => (isDesktopShell() ? downloadFile(url, true) : browserChain(url));

export async function saveUrlToWorks(root: string, url: string, category: string): Promise<string> {
  return ProjectFolderService.saveWork(root, category, `work_${Date.now()}.png`, await fetchBytes(url));
}

export async function saveUrlToMaterials(root: string, url: string, category: string): Promise<string> {
  return ProjectFolderService.saveMaterial(root, category, `material_${Date.now()}.png`, await fetchBytes(url));
}
