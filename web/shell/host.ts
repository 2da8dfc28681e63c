// The shell's road to the desktop host's page-side kit.
export { isDesktopShell, hostApiBase, invoke, shellOpen, appWindow, desktopDir, onVideoProgress } from '../host';
