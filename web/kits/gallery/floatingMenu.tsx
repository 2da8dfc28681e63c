// The right-click menu of a gallery panel: opened at the pointer over a file, a folder or the
// background; Escape, a click on an item, a click outside or scrolling the grid closes it. The
// menu stays inside the window: near an edge it opens towards the room there is, and a menu
// taller than the window scrolls.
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

/** Space kept between the menu and the window's edge. */
const MARGIN = 4;

/** Where a menu of `size` opened at the pointer lies wholly inside a window of `view`. */
export function placeInside(at: { x: number; y: number }, size: { width: number; height: number }, view: { width: number; height: number }) {
  const x = at.x + size.width + MARGIN > view.width ? at.x - size.width : at.x;
  const y = at.y + size.height + MARGIN > view.height ? at.y - size.height : at.y;
  return {
    x: Math.max(MARGIN, Math.min(x, view.width - size.width - MARGIN)),
    y: Math.max(MARGIN, Math.min(y, view.height - size.height - MARGIN)),
  };
}

export function useFloatingMenu() {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [placed, setPlaced] = useState<{ seq: number; x: number; y: number } | null>(null);
  const seq = useRef(0);
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!menu) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setMenu(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [menu]);
  // Once the menu is laid out with its size, it moves to where it fits.
  const menuNow = useRef(menu);
  menuNow.current = menu;
  const measure = useCallback((el: HTMLDivElement | null, tries = 10) => {
    box.current = el;
    const open = menuNow.current;
    if (!el || !open) return;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && tries > 0) {
      requestAnimationFrame(() => box.current === el && measure(el, tries - 1));
      return;
    }
    setPlaced({ seq: open.seq, ...placeInside(open, { width: r.width, height: r.height }, { width: window.innerWidth, height: window.innerHeight }) });
  }, []);
  const openMenu = useCallback((items: MenuItems, event: MouseEvent) => {
    seq.current += 1;
    setMenu({ x: event.clientX, y: event.clientY, items, seq: seq.current });
  }, []);
  const closeMenu = useCallback(() => setMenu(null), []);
  const at = menu && placed?.seq === menu.seq ? placed : menu;
  const element = menu && at && (
    <Dropdown
      key={menu.seq}
      open
      trigger={['contextMenu']}
      placement="bottomLeft"
      autoAdjustOverflow={false}
      menu={{ items: menu.items, onClick: closeMenu, style: { maxHeight: `calc(100vh - ${2 * MARGIN}px)`, overflowY: 'auto' } }}
      popupRender={(node) => (
        <div ref={measure} data-testid="floating-menu">
          {node}
        </div>
      )}
      onOpenChange={(o) => !o && closeMenu()}
    >
      <div style={{ position: 'fixed', left: at.x, top: at.y, width: 1, height: 1 }} />
    </Dropdown>
  );
  return { isOpen: !!menu, openMenu, closeMenu, element };
}
