// Keyframes and clips by hand: a picture or video dropped on a shot's box is saved as that shot's
// member of its set; removing one clears the shot's fields (the files stay on disk).
import { writeVideoMember } from '../../../services/saving';
import { blobToDataUrl } from '../../../services/tasks/referenceImage';
import { rejectionText } from '../../../services/rejectionText';
import { currentDrag } from '../../../kits/gallery/GalleryGrid';
import { saveStudioMember } from './saveMember';
import { shopContext } from './studioFiles';
import type { StudioPort } from './port';

const IMAGE_ADDRESS = /\.(png|jpe?g|gif|webp)(\?|#|$)/i;

/** What a drop on a shot carries, as an address the saver reads. */
export async function droppedImageAddress(data: DataTransfer | File): Promise<string> {
  if (data instanceof File) return blobToDataUrl(data);
  const entry = currentDrag();
  if (entry && entry.mediaType !== 'video' && entry.mediaType !== 'audio') {
    // A gallery tile: the address the gallery shows it at (the local file server on the desktop, the
    // shop's own folder in a browser); its path names the logical folder, not the one on disk.
    const shown = entry.url || (entry.getUrl ? await entry.getUrl() : '');
    if (shown) return shown;
  }
  const file = data.files?.[0];
  if (file) return blobToDataUrl(file);
  for (const type of ['text/uri-list', 'text/plain']) {
    const text = (data.getData?.(type) ?? '').split('\n').map((l) => l.trim()).find(Boolean) ?? '';
    if (text && (IMAGE_ADDRESS.test(text) || /^(https?:|data:)/i.test(text))) return text;
  }
  throw new Error('替换关键帧失败');
}

export async function dropStoryboardImage(port: StudioPort, shotId: string, data: DataTransfer | File): Promise<void> {
  const shot = port.get().cloneShots.find((x) => x.id === shotId);
  if (!shot) return;
  try {
    const address = await droppedImageAddress(data);
    const saved = await saveStudioMember(port, { kind: 'image', address, label: `${shot.index}-拖入`, memberName: shot.videoSetFiles?.storyboardImage });
    port.updateShot(shotId, {
      previewLocalPath: saved.localPath,
      previewRemoteUrl: /^https?:/i.test(address) && !address.includes('127.0.0.1') ? address : '',
      previewMode: 'image',
      status: 'storyboard_done',
    });
    if (shot.videoSetGroupId)
      await writeVideoMember(shot.videoSetGroupId, shotId, 'storyboardImage', { fileName: saved.name }, shopContext(port));
    port.toast('success', '已替换分镜图');
  } catch (e) {
    port.toast('error', rejectionText(e, '替换关键帧失败'));
  }
}

export async function dropStoryboardVideo(port: StudioPort, shotId: string, file: File): Promise<void> {
  const shot = port.get().cloneShots.find((x) => x.id === shotId);
  if (!shot) return;
  if (!file.type.startsWith('video/')) {
    port.toast('warning', '请上传视频文件');
    return;
  }
  try {
    const address = await blobToDataUrl(file);
    const saved = await saveStudioMember(port, { kind: 'video', address, label: `${shot.index}-手动视频`, memberName: shot.videoSetFiles?.shotVideo });
    port.updateShot(shotId, { videoLocalPath: saved.localPath, videoPreviewUrl: saved.displayUrl, videoRemoteUrl: '', previewMode: 'video', status: 'video_done' });
    if (shot.videoSetGroupId) await writeVideoMember(shot.videoSetGroupId, shotId, 'shotVideo', { fileName: saved.name }, shopContext(port));
    port.toast('success', '已替换分镜视频');
  } catch (e) {
    port.toast('error', rejectionText(e, '替换分镜视频失败'));
  }
}

export function removeStoryboardImage(port: StudioPort, shotId: string): void {
  try {
    port.updateShot(shotId, { previewLocalPath: '', previewRemoteUrl: '', previewImageUrl: '', previewFrameDescription: '', status: 'draft' });
    port.toast('success', '已移除关键帧图');
  } catch (e) {
    port.toast('error', rejectionText(e, '移除失败'));
  }
}

export function removeStoryboardVideo(port: StudioPort, shotId: string): void {
  try {
    port.updateShot(shotId, { videoTaskId: undefined, videoLocalPath: '', videoPreviewUrl: '', videoRemoteUrl: '', previewMode: 'image', status: 'storyboard_done' });
    port.toast('success', '已移除分镜视频');
  } catch (e) {
    port.toast('error', rejectionText(e, '移除失败'));
  }
}
