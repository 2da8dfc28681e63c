// Components the first frame does not show (dialogs, other panes, banners that wait for an answer)
// are kept out of the first bundle: their code loads once that frame is out, so it is there
// before a seller can open them, or at once if one is shown earlier.
import { lazy, useState, type ComponentType } from 'react';
import { withFirstPaintWork } from './afterFirstPaint';

export function deferredComponent<P extends object>(load: () => Promise<ComponentType<P>>) {
  let pending: Promise<{ default: ComponentType<P> }> | undefined;
  const once = () => {
    pending ??= load().then(
      (component) => ({ default: component }),
      (error: unknown) => {
        pending = undefined; // a failed early fetch is not kept: the first render fetches again
        throw error;
      },
    );
    return pending;
  };
  withFirstPaintWork(() => {
    once().catch((error) => console.warn('[startup] 组件预加载失败:', error));
  });
  return lazy(once);
}

/** False until `open` is first true, then true for good: a dialog is not rendered (its code not
 *  fetched, its styles not made) before it is first opened, and after that it closes with its
 *  animation as always. */
export function useOpenedOnce(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}
