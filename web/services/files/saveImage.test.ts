import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import { encodePng, solidImage } from '../testing/pngFixture';

const hostState = vi.hoisted(() => ({ desktop: true, host: null as unknown as { invoke: FakeHost['invoke'] } }));
vi.mock('../hostKit', () => ({
  isDesktopShell: () => hostState.desktop,
  invoke: (c: string, a?: Record<string, unknown>, b?: Uint8Array) => hostState.host.invoke(c, a, b),
  hostApiBase: () => 'http://127.0.0.1:47600',
  convertFileSrc: (p: string) => p,
}));
vi.mock('../../shell/settings', async (orig) => ({ ...(await orig<object>()), getDesktopApiBase: () => 'http://127.0.0.1:47600' }));
const convert = vi.hoisted(() => ({ fn: vi.fn(async (_b: Uint8Array): Promise<Uint8Array> => { throw new Error('图片解码失败'); }) }));
vi.mock('./pngConvert', () => ({ convertToPng: (b: Uint8Array) => convert.fn(b) }));

import { __resetProjectFolderStateForTests } from './ProjectFolderService';
import { batchSaveImages, cleanNamePart, cleanPageLabel, saveImage, __resetSerialCounterForTests } from './saveImage';
import { downloadFile } from './downloadFile';
import { readPngMetadata } from './pngMetadata';
import { galleryMetadataKey, readImageMetadata } from './metadataStore';
import { listImages } from '../gallery/listImages';
import { getDisplayUrl, getLocalFileUrl, __resetDisplayUrlStateForTests } from './displayUrl';

let host: FakeHost;
const ROOT = '/shops/s1';
const PNG = encodePng(solidImage(3, 3));
const b64 = (b: Uint8Array) => Buffer.from(b).toString('base64');

beforeEach(() => {
  host = createFakeHost();
  hostState.host = host;
  hostState.desktop = true;
  __resetProjectFolderStateForTests();
  __resetSerialCounterForTests();
  __resetDisplayUrlStateForTests();
  localStorage.clear();
  vi.restoreAllMocks();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('names of saved images', () => {
  it('builds set names from label, group, page and shop', async () => {
    const path = await saveImage({
      rootPath: ROOT,
      imageData: PNG,
      route: '/ecommerce/main-poster',
      storeName: '我的 店/铺',
      uniqueGroupPrefix: 'insp-abc!def',
      pageIndex: 3,
      pageLabel: '第3页 卖点｜细节',
    });
    expect(path).toBe(`${ROOT}/功能图/主图海报/主图海报-insp-abcdef-p03-卖点-我的店-铺.png`);
  });

  it.each([
    [undefined, 'p03-page3'],
    ['', 'p03-page3'],
    ['｜只有竖线之后', 'p03-page3'],
    ['卖点 图', 'p03-卖点图'],
  ])('a set page labelled %j is named …-%s-…', async (pageLabel, part) => {
    const path = await saveImage({
      rootPath: ROOT,
      imageData: PNG,
      route: '/ecommerce/main-poster',
      storeName: '店',
      uniqueGroupPrefix: 'g1',
      pageIndex: 3,
      pageLabel,
    });
    expect(path).toBe(`${ROOT}/功能图/主图海报/主图海报-g1-${part}-店.png`);
  });

  it.each([
    [' a/b\\c ', 'a-b-c'],
    ['--x::y--', 'x-y'],
    ['', '未命名'],
    ['长'.repeat(50), '长'.repeat(40)],
  ])('cleans %j to %j', (input, out) => expect(cleanNamePart(input)).toBe(out));

  it.each([
    ['第12页  主图|x', undefined, '主图'],
    ['!!!', 4, 'page4'],
    ['a b-c_d', undefined, 'ab-c_d'],
  ])('page label %j', (input, index, out) => expect(cleanPageLabel(input, index)).toBe(out));

  it('numbers shop-name names with the serial and skips taken ones', async () => {
    host.put(ROOT, 'gallery/baidi-tu', '白底图生成-001-店.png');
    const p = await saveImage({ rootPath: ROOT, imageData: PNG, route: '/ecommerce/white-background', storeName: '店' });
    expect(p.endsWith('/白底图生成-002-店.png')).toBe(true);
  });

  it('never overwrites an explicit name that exists', async () => {
    host.put(ROOT, 'gallery/quanneng-huitu', 'x.png');
    const p = await saveImage({ rootPath: ROOT, imageData: PNG, fileName: 'x.png' });
    expect(p.endsWith('/全能绘图/x-001.png')).toBe(true);
  });

  it('gives an explicit name the extension of the bytes written', async () => {
    const webp = new Uint8Array([0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x45, 0x42, 0x50]);
    const cases: [Uint8Array, string, string][] = [
      [PNG, '主图海报-店-001-场景.jpg', '主图海报-店-001-场景.png'],
      [PNG, 'v1.2-场景', 'v1.2-场景.png'],
      [webp, 'set-a.png', 'set-a.jpg'],
    ];
    for (const [bytes, asked, saved] of cases) {
      const p = await saveImage({ rootPath: ROOT, imageData: bytes, fileName: asked });
      expect(p.split('/').pop()).toBe(saved);
    }
  });

  it('keeps the cleaned name when the listing fails; the save probe still avoids overwriting', async () => {
    host.put(ROOT, 'gallery/quanneng-huitu', 'y.png');
    host.overrides.list_files = () => {
      throw '读取目录失败: boom';
    };
    const p = await saveImage({ rootPath: ROOT, imageData: PNG, fileName: 'y.png' });
    expect(p.endsWith('/y-001.png')).toBe(true);
  });
});

describe('saving', () => {
  it('writes metadata into PNG results and fires the gallery event', async () => {
    const events: unknown[] = [];
    window.addEventListener('ambercove:gallery-updated', (e) => events.push((e as CustomEvent).detail));
    const p = await saveImage({ rootPath: ROOT, imageData: PNG, route: '/drawing', metadata: { prompt: '猫', model: 'm1' } });
    const saved = host.files.get(p)!;
    expect(readPngMetadata(saved)).toEqual({ prompt: '猫', model: 'm1' });
    expect(events).toEqual([{ rootPath: ROOT, tab: 'gallery', category: 'quanneng-huitu', path: p }]);
  });

  it('saves an undecodable WebP as .jpg and keeps its metadata in local storage', async () => {
    const webp = new Uint8Array([0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50]);
    const p = await saveImage({ rootPath: ROOT, imageData: webp, fileName: 'r.webp', metadata: { prompt: 'p' } });
    // The extension follows the bytes written, with or without an explicit name.
    expect(p.endsWith('/r.jpg')).toBe(true);
    const p2 = await saveImage({ rootPath: ROOT, imageData: webp, metadata: { prompt: 'q' } });
    expect(p2).toMatch(/\/img_\d+_[0-9a-z]{6}\.jpg$/);
    expect(readImageMetadata(`${ROOT}/gallery/quanneng-huitu/${p2.split('/').pop()}`)).toMatchObject({ prompt: 'q' });
  });

  it('keys non-PNG metadata by the path the gallery lists the file under', async () => {
    const webp = new Uint8Array([0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50]);
    host.put(ROOT, 'gallery/quanneng-huitu/批次', 'w.jpg');
    // A taken name: the record follows the name the save chose.
    const top = await saveImage({ rootPath: ROOT + '/', imageData: webp, fileName: 'w.jpg', metadata: { prompt: '顶层' } });
    const sub = await saveImage({ rootPath: ROOT, imageData: webp, subDir: 'quanneng-huitu/批次', fileName: 'w.jpg', metadata: { prompt: '子目录' } });
    expect(sub.endsWith('/功能图/全能绘图/批次/w-001.jpg')).toBe(true);
    const noUrl = async () => '';
    const listed = [
      ...(await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'quanneng-huitu' }, { getDisplayUrl: noUrl })),
      ...(await listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory: 'quanneng-huitu', subPaths: { 'quanneng-huitu': '批次' } }, { getDisplayUrl: noUrl })),
    ].filter((e) => !e.isDir);
    const prompts = listed.map((e) => [e.originalFilePath, readImageMetadata(e.originalFilePath!)?.prompt ?? null]);
    expect(prompts).toEqual(
      expect.arrayContaining([
        [`${ROOT}/gallery/quanneng-huitu/w.jpg`, '顶层'],
        [`${ROOT}/gallery/quanneng-huitu/批次/w-001.jpg`, '子目录'],
      ]),
    );
    expect(readImageMetadata(top)).toBeNull();
    expect(readImageMetadata(sub)).toBeNull();
    expect(galleryMetadataKey('C:\\shops\\s1\\', 'zhutu-haibao/a', 'x.jpg')).toBe('C:/shops/s1/gallery/zhutu-haibao/a/x.jpg');
  });

  it('names a batch as one save after another names it', async () => {
    const options = [
      { route: '/ecommerce/white-background', storeName: '店' },
      { route: '/ecommerce/main-poster', storeName: '店', uniqueGroupPrefix: 'g1' },
      { route: '/drawing' },
    ];
    for (const o of options) {
      const names = async (root: string, save: (inputs: Uint8Array[]) => Promise<string[]>) => {
        __resetSerialCounterForTests();
        host.put(root, 'gallery/baidi-tu', '白底图生成-002-店.png');
        host.put(root, 'gallery/zhutu-haibao', '主图海报-g1-p02-店.png');
        return (await save([PNG, PNG, PNG])).map((p) => p.split('/').pop()!.replace(/^img_\d+_[0-9a-z]{6}/, 'img'));
      };
      const oneByOne = await names('/shops/one', async (inputs) => {
        const out: string[] = [];
        for (let i = 0; i < inputs.length; i++) out.push(await saveImage({ rootPath: '/shops/one', imageData: inputs[i], pageIndex: i + 1, ...o }));
        return out;
      });
      const batch = await names('/shops/batch', (inputs) => batchSaveImages({ rootPath: '/shops/batch', inputs, ...o }));
      expect(batch).toEqual(oneByOne);
      expect(new Set(batch).size).toBe(o.route === '/drawing' ? 1 : 3);
    }
  });

  it('batch saves in order, leaves out failures and keeps going', async () => {
    const paths = await batchSaveImages({
      rootPath: ROOT,
      inputs: ['data:image/png;base64,' + b64(PNG), 'not-an-image', PNG],
      metadata: [{ prompt: 'one' }, { prompt: 'two' }, { prompt: 'three' }],
      route: '/drawing',
    });
    expect(paths).toHaveLength(2);
    expect(readPngMetadata(host.files.get(paths[0])!).prompt).toBe('one');
    expect(readPngMetadata(host.files.get(paths[1])!).prompt).toBe('three');
    expect(console.error).toHaveBeenCalledWith('[fs.batchSaveImages] 第1张保存失败:', expect.stringContaining('图片下载失败'));
  });

  it('leaves a batch file whose write failed out of the answer and the gallery events', async () => {
    const events: string[] = [];
    window.addEventListener('ambercove:gallery-updated', (e) => events.push((e as CustomEvent).detail.path));
    let writes = 0;
    const write = host.invoke;
    host.invoke = async (command, args, bytes) => {
      if (command === 'save_file' && writes++ === 1) throw '写入文件失败: disk full';
      return write(command, args, bytes);
    };
    const paths = await batchSaveImages({ rootPath: ROOT, inputs: [PNG, PNG, PNG], route: '/drawing', storeName: '店' });
    expect(paths.map((p) => p.split('/').pop())).toEqual(['其他-001-店.png', '其他-003-店.png']);
    expect(events).toEqual(paths);
    expect(console.error).toHaveBeenCalledWith('[fs.batchSaveImages] 第1张保存失败:', '写入文件失败: disk full');
  });
});

describe('download chain', () => {
  it('decodes data URLs and bare base64 media without a request', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    expect(await downloadFile('data:image/png;base64,' + b64(PNG))).toEqual(PNG);
    expect(await downloadFile('/' + b64(PNG))).toEqual(PNG);
    expect(fetchMock).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it('uses the native download, then the proxy when it answers nothing; HTML is never taken for an image', async () => {
    const url = 'https://media.example.com/r.png';
    const html = new TextEncoder().encode('<html>error</html>');
    const fetchMock = vi.fn(async (u: string) => {
      if (u.startsWith('http://127.0.0.1:47600/api/v1/proxy/proxy-image?url=')) return new Response(PNG as BlobPart, { status: 200 });
      return new Response(html as BlobPart, { status: 200 });
    });
    vi.stubGlobal('fetch', fetchMock);
    host.overrides.download_bytes = () => PNG.buffer.slice(PNG.byteOffset, PNG.byteOffset + PNG.byteLength);
    expect(await downloadFile(url)).toEqual(PNG);
    expect(fetchMock).not.toHaveBeenCalled();

    host.overrides.download_bytes = () => new ArrayBuffer(0);
    expect(await downloadFile(url)).toEqual(PNG);
    expect(fetchMock.mock.calls[0][0]).toBe('http://127.0.0.1:47600/api/v1/proxy/proxy-image?url=' + encodeURIComponent(url));

    host.overrides.download_bytes = () => html.buffer;
    fetchMock.mockImplementation(async () => new Response(html as BlobPart, { status: 200 }));
    await expect(downloadFile(url)).rejects.toThrow('图片下载失败（所有方式均不可用）: ' + url);
    vi.unstubAllGlobals();
  });
});

describe('display addresses', () => {
  it('encodes the whole path as one component', async () => {
    expect(await getLocalFileUrl('C:\\a b\\x.png')).toBe('http://127.0.0.1:47531/C%3A%2Fa%20b%2Fx.png');
    host.put(ROOT, 'gallery/baidi-tu', 'k.png');
    const url = await getDisplayUrl({ rootPath: ROOT, tab: 'gallery', category: 'baidi-tu', fileName: 'k.png' });
    expect(url).toBe('http://127.0.0.1:47531/' + encodeURIComponent(`${ROOT}/功能图/白底图生成/k.png`));
    expect(host.calls.filter((c) => c.command === 'get_file_server_port')).toHaveLength(1);
  });
});
