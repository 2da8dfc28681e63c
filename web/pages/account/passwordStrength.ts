// The account page's own strength meter (the sign-in page has a different one).

const SPECIAL = /[!@#$%^&*(),.?:{}|<>"]/;

export function strengthPoints(password: string): number {
  let points = 0;
  if (password.length >= 8) points += 1;
  if (password.length >= 12) points += 1;
  if (/[A-Z]/.test(password)) points += 1;
  if (/[a-z]/.test(password)) points += 1;
  if (/[0-9]/.test(password)) points += 1;
  if (SPECIAL.test(password)) points += 1;
  return points;
}

export function strengthLevel(password: string): { level: number; label: string; color: string } {
  const p = strengthPoints(password);
  if (p <= 2) return { level: 1, label: '弱', color: '#ff4d4f' };
  if (p === 3) return { level: 2, label: '中等', color: '#faad14' };
  if (p === 4) return { level: 3, label: '良好', color: '#52c41a' };
  return { level: 4, label: '强', color: '#1677ff' };
}

export function passwordHints(password: string): Array<{ text: string; ok: boolean }> {
  return [
    { text: '8-32个字符', ok: password.length >= 8 && password.length <= 32 },
    { text: '包含大写字母', ok: /[A-Z]/.test(password) },
    { text: '包含小写字母', ok: /[a-z]/.test(password) },
    { text: '包含数字', ok: /[0-9]/.test(password) },
  ];
}

/** Nickname rules of the account form; "" when the name is acceptable. */
/** The nickname field of the account form: left empty by a user who never had a nickname it
 *  simply stays unset, so the phone or the e-mail can be saved on their own. */
export function nicknameFieldProblem(value: string, savedNickname: string | undefined | null): string {
  const name = value.trim();
  if (!name && !savedNickname) return '';
  return nicknameProblem(name);
}

export function nicknameProblem(name: string): string {
  if (!name) return '请输入昵称';
  if ([...name].length < 2) return '昵称至少2个字符';
  if ([...name].length > 50) return '昵称最多50个字符';
  if (!/^[\u4e00-\u9fa5A-Za-z0-9_]+$/.test(name)) return '昵称只能包含中英文、数字和下划线';
  return '';
}
