import { message } from 'antd';
import { useStore } from '../../shell/store';

type Kind = 'success' | 'error' | 'warning' | 'info';

/** Page messages: the frame's message API when it is mounted, the kit's static one otherwise. */
export function toast(kind: Kind, text: string): void {
  const api = useStore.getState().messageApi;
  try {
    if (api && typeof api[kind] === 'function') {
      api[kind](text);
      return;
    }
  } catch {
    /* fall through */
  }
  void message[kind](text);
}
