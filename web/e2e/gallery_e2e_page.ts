// Bundled by the gallery end-to-end test and run in a blank page of the stand-in's origin before
// the app is opened: it makes the shop folder (in the origin's private file system) and
// generates image sets the way a set page does (drawing tasks on the stand-in, results saved
// through the file service, one manifest per set).
import { useStore } from '../shell/store';
import { saveHandle } from '../services/files/handleStore';
import { saveImage } from '../services/files/saveImage';
import { buildSetBaseName, buildSetFileName, nextSetSerial } from '../services/gallery/galleryNaming';
import { makeSetGroupId, updateSetManifest } from '../services/gallery/setManifest';
import { pollTask } from '../services/tasks/pollTask';
import { submitTask } from '../services/tasks/submitTask';

const SHOP = 'shop-e2e';

async function shopHandle(): Promise<FileSystemDirectoryHandle> {
  const opfs = await navigator.storage.getDirectory();
  return opfs.getDirectoryHandle(SHOP, { create: true });
}

const api = {
  async setup(shopId: string) {
    const handle = await shopHandle();
    await saveHandle('default', handle);
    await saveHandle(shopId, handle);
    return true;
  },

  /** One set of `count` drawings in the poster folder; answers its group id and file names. */
  async generateSet(setName: string, colour: string, count: number) {
    useStore.setState({ currentProject: { id: 'e2e', name: '测试店铺', rootPath: SHOP } });
    const folder = 'zhutu-haibao';
    const stem = buildSetBaseName({ feature: '主图海报', storeName: '测试店铺', platformOrMode: '淘宝', setName });
    const serial = await nextSetSerial(SHOP, folder, `gallery/${folder}`, stem);
    const title = `${stem}-${String(serial).padStart(3, '0')}`;
    const groupId = makeSetGroupId('insp-');
    const base = { groupId, title, storeName: '测试店铺', taskType: 'main_poster', createdAt: new Date().toISOString() };
    const names: string[] = [];
    for (let i = 1; i <= count; i++) {
      const prompt = `${colour} 海报 第${i}张`;
      const r = await submitTask({ taskType: 'main_poster', prompt, width: 1024, height: 1024 });
      const result = await pollTask(r.taskId);
      if (!result.success || !result.imageUrls?.length) throw new Error('生成失败: ' + (result.error ?? ''));
      const fileName = buildSetFileName(title, `结构${i}`, i);
      await saveImage({ rootPath: SHOP, imageUrl: result.imageUrls[0], subDir: folder, fileName, metadata: { prompt, taskType: 'main_poster' } });
      await updateSetManifest(SHOP, folder, groupId, { positionId: `p${i}`, positionLabel: `第${i}张`, fileName, prompt, taskId: String(r.taskId), status: 'success', imageSeq: i, setTitle: title }, base);
      names.push(fileName);
    }
    return { groupId, title, names };
  },
};

(window as unknown as { galleryE2E: typeof api }).galleryE2E = api;
