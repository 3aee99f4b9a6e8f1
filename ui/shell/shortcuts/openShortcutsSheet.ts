// Menus open the shortcuts sheet through here, without holding the component that draws it.

export const sheetOpeners = new Set<() => void>();

export function openShortcutsSheet(): void {
  for (const open of sheetOpeners) open();
}
