// The product and style image lists of a set page: files dropped or picked (normalised to PNG
// and staged under the shop), and pictures sent over from the gallery.
import { CONVERT_STEP, trackPreparation, type PreparationHandle } from '../../../services/tasks/submitProgress';
import { fileToPngDataUrl } from '../../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../../services/files/stagingImageStore';
import { toast } from '../toast';
import { failureText } from './failureText';

export interface SetImageLists {
  productImages: string[];
  styleImages: string[];
}
export type SetImageKind = 'product' | 'style';
type Patch<S> = Partial<S> | ((s: S) => Partial<S>);

export interface SetImageIntakeOptions<S extends SetImageLists> {
  root: string;
  stagingKey: string;
  current: () => S;
  patch: (p: Patch<S>) => void;
  max: number;
  /** Appended files beyond the limit stop with a warning; without it they are left out quietly. */
  warnWhenFull?: boolean;
}

const listKey = (kind: SetImageKind) => (kind === 'product' ? 'productImages' : 'styleImages');

export function setImageIntake<S extends SetImageLists>(o: SetImageIntakeOptions<S>) {
  const full = () => toast('warning', `最多 ${o.max} 张图片`);
  /** Files appended to the list, or one file put in place of the image at `at`. */
  const takeFiles = async (kind: SetImageKind, files: File[], at?: number) => {
    const key = listKey(kind);
    // A large photo takes seconds to convert: the page shows the step and count meanwhile.
    const converting = trackPreparation(files.length, CONVERT_STEP);
    try {
      await takeEach(kind, key, files, at, converting);
    } finally {
      converting.end();
    }
  };
  const takeEach = async (kind: SetImageKind, key: ReturnType<typeof listKey>, files: File[], at: number | undefined, converting: PreparationHandle) => {
    for (const file of files) {
      if (o.warnWhenFull && at === undefined && o.current()[key].length >= o.max) {
        full();
        break;
      }
      try {
        const dataUrl = await fileToPngDataUrl(file).finally(() => converting.step());
        const url = await normalizeToPersistableUrl(dataUrl, file, o.root, o.stagingKey);
        o.patch((s) => {
          const list = [...s[key]];
          if (at !== undefined) list[at] = url;
          else if (list.length < o.max) list.push(url);
          return { [key]: list } as Partial<S>;
        });
      } catch (e) {
        toast('error', failureText(e, '图片读取失败'));
      }
    }
  };
  const addFromGallery = (kind: SetImageKind) => (url: string) => {
    const key = listKey(kind);
    if (o.current()[key].length >= o.max) return full();
    o.patch((s) => ({ [key]: [...s[key], url] }) as Partial<S>);
    toast('success', kind === 'product' ? '已添加到商品图' : '已添加到风格图');
  };
  return { takeFiles, addFromGallery };
}
