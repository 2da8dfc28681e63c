// What a set page tells the seller when something failed: the service's refusal text first,
// else the words the rejection carries, else the page's fallback.
import { refusalText } from '../../../services/tasks/submitTask';

export const failureText = (e: unknown, fallback: string) => refusalText(e) || fallback;

/** A set loaded from another page's folder can be looked at, not changed. */
export const OTHER_FOLDER_TEXT = '该套图来自其他功能目录，仅支持查看';

/** A regeneration asked for with no product photo on the page. */
export const NO_PRODUCT_PHOTO_TEXT = '请先上传商品图：重新生成需要商品图';
