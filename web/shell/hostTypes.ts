// Shape of the desktop kit's page-side module as the shell uses it.
export declare function isDesktopShell(): boolean;
export declare function hostApiBase(): string | undefined;
export declare function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
export declare function shellOpen(url: string): Promise<void> | void;
export declare const appWindow: {
  show(): Promise<void> | void;
  hide(): Promise<void> | void;
  close(): Promise<void> | void;
  onCloseRequested(handler: (event: { preventDefault: () => void }) => void): Promise<() => void> | (() => void);
};
