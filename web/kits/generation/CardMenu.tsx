// The right-click menu of a result card. A press on an item closes the menu at once; the second
// press of a double click, which a loaded machine may deliver while the closing menu still shows,
// runs no item (it would run the item again, a paid one included) and opens nothing.
import { Dropdown, type DropdownProps, type MenuProps } from 'antd';
import { useState, type ReactNode } from 'react';

type Items = NonNullable<MenuProps['items']>;
type Info = Parameters<NonNullable<MenuProps['onClick']>>[0];

/** The press is the second (or later) of a multi-click; a key press has no count and is a first. */
const repeatPress = (info: Info) => ((info.domEvent as { detail?: number }).detail ?? 0) > 1;

/** The items with every handler (in submenus too) left out for a repeat press. */
function guarded(items: Items): Items {
  return items.map((item) => {
    if (!item || typeof item !== 'object') return item;
    let next = item as unknown as Record<string, unknown>;
    const onClick = next.onClick as ((info: Info) => void) | undefined;
    if (typeof onClick === 'function') next = { ...next, onClick: (info: Info) => !repeatPress(info) && onClick(info) };
    if (Array.isArray(next.children)) next = { ...next, children: guarded(next.children as Items) };
    return next as unknown as Items[number];
  });
}

export interface CardMenuProps {
  menu: MenuProps;
  children: ReactNode;
  disabled?: boolean;
  getPopupContainer?: DropdownProps['getPopupContainer'];
}

export function CardMenu({ menu, children, disabled, getPopupContainer }: CardMenuProps) {
  const [open, setOpen] = useState(false);
  const shown: MenuProps = {
    ...menu,
    items: guarded(menu.items ?? []),
    onClick: (info) => {
      setOpen(false);
      if (!repeatPress(info)) menu.onClick?.(info);
    },
  };
  return (
    <Dropdown trigger={['contextMenu']} open={open} onOpenChange={setOpen} disabled={disabled} menu={shown} getPopupContainer={getPopupContainer}>
      {children}
    </Dropdown>
  );
}
