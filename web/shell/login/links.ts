// Where the sign-in page comes from and goes to: its modes, the kept return page and the reset link.

export type LoginMode = 'login' | 'register' | 'forgot' | 'reset';

export const LOGIN_REDIRECT_KEY = 'qz_login_redirect';
export const RESET_FRAGMENT = '#/reset-password';

/** The addresses that show their own page without a session; any other leads to the sign-in page. */
export const OPEN_WITHOUT_TOKEN = ['/login', '/projects', '/'];

/**
 * Whether a start without a session shows the sign-in page first: at "/login", for a reset link,
 * and at every address that needs a session. The root and the shop list show the shop list. The
 * start page's inline preload runs this function's own text (before the entry has turned the
 * packaged "/index.html" into "/"), so it uses nothing but its arguments.
 */
export function startsOnSignIn(pathname: string, hash: string, open: string[], resetFragment: string): boolean {
  const path = pathname === '/index.html' ? '/' : pathname;
  return path === '/login' || hash.indexOf(resetFragment) === 0 || open.indexOf(path) < 0;
}

/** The reset token of the fragment (after "?" or "&"), percent-decoded; "" when absent. */
export function resetTokenFromHash(hash: string): string {
  const m = /[?&]token=([^&]*)/.exec(hash);
  if (!m) return '';
  try {
    return decodeURIComponent(m[1]);
  } catch {
    return m[1];
  }
}

/** Where a successful sign-in goes: the kept page, unless it is the sign-in page or the root. */
export function signInTarget(returnPath: string | null | undefined): string {
  return returnPath && returnPath !== '/login' && returnPath !== '/' ? returnPath : '/projects';
}

/** The page kept before the sign-in was asked for; dropped from storage as it is read. */
export function takeRedirect(): string | null {
  let kept: string | null = null;
  try {
    kept = sessionStorage.getItem(LOGIN_REDIRECT_KEY);
  } catch {
    /* storage unavailable: nothing kept */
  }
  try {
    sessionStorage.removeItem(LOGIN_REDIRECT_KEY);
  } catch {
    /* ignored */
  }
  return kept;
}
