/** Loads an address of this app anew, leaving nothing of the current page in memory. */
export function loadAddress(path: string): void {
  window.location.assign(path);
}
