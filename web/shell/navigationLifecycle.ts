import { consumeNavReload } from './pageMemory';

/** True once after a page reset (consumes the flag). */
export const isPageReloaded = (): boolean => consumeNavReload();
