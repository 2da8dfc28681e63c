// Storage of the signed-in user's record. Kept apart from the API client so the store can read it
// at creation without importing the client.

export const TOKEN_KEY = 'qz_token';
export const USER_INFO_KEY = 'qz_user_info';

export interface UserInfo {
  id?: number | string;
  username?: string;
  nickname?: string;
  email?: string;
  phone?: string;
  isAdmin?: boolean;
  [key: string]: unknown;
}

export function readUserInfo(): UserInfo | null {
  try {
    const raw = localStorage.getItem(USER_INFO_KEY);
    if (!raw) return null;
    const parsed = JSON.parse(raw);
    return parsed && typeof parsed === 'object' ? (parsed as UserInfo) : null;
  } catch {
    return null;
  }
}

export function saveUserInfo(user: UserInfo | null | undefined): void {
  try {
    if (user == null) localStorage.removeItem(USER_INFO_KEY);
    else localStorage.setItem(USER_INFO_KEY, JSON.stringify(user));
  } catch {
    /* storage full or unavailable: the in-memory record still holds */
  }
}

export function clearUserInfo(): void {
  try {
    localStorage.removeItem(USER_INFO_KEY);
  } catch {
    /* ignored */
  }
}

export function readStoredToken(): string | null {
  try {
    return localStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

/** The signed-in session's Authorization header, for the service calls made without the API client. */
export function sessionHeaders(): Record<string, string> {
  const token = readStoredToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}

/** The subprotocols a WebSocket to the service offers to sign in (browsers cannot set its headers). */
export function sessionProtocols(): string[] | undefined {
  const token = readStoredToken();
  return token ? ['bearer', token] : undefined;
}
