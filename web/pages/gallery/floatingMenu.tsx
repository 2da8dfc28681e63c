// The right-click menu of a gallery panel: opened at the pointer over a file, a folder or the
// background; Escape, a click on an item, a click outside or scrolling the grid closes it.
import { Dropdown, type MenuProps } from 'antd';
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';

export type MenuItems = NonNullable<MenuProps['items']>;

interface OpenMenu {
  x: number;
  y: number;
  items: MenuItems;
  /** A fresh menu mounts anew, so a second right-click moves it instead of keeping the old one. */
  seq: number;
}

export function useFloatingMenu() {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const seq = useRef(0);
  useEffect(() => {
    if (!menu) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setMenu(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [menu]);
  const openMenu = useCallback((items: MenuItems, event: MouseEvent) => {
    seq.current += 1;
    setMenu({ x: event.clientX, y: event.clientY, items, seq: seq.current });
  }, []);
  const closeMenu = useCallback(() => setMenu(null), []);
  const element = menu && (
    <Dropdown key={menu.seq} open trigger={['contextMenu']} menu={{ items: menu.items, onClick: closeMenu }} onOpenChange={(o) => !o && closeMenu()}>
      <div style={{ position: 'fixed', left: menu.x, top: menu.y, width: 1, height: 1 }} />
    </Dropdown>
  );
  return { isOpen: !!menu, openMenu, closeMenu, element };
}
