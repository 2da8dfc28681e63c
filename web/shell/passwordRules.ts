// Password rules and strength meter of the sign-in page's registration and reset forms.
import type { Rule } from 'antd/es/form';

export const PASSWORD_RULES: Rule[] = [
  { min: 8, message: '密码长度至少8位' },
  { max: 32, message: '密码长度不能超过32位' },
  { pattern: /[A-Z]/, message: '密码必须包含至少一个大写字母' },
  { pattern: /[a-z]/, message: '密码必须包含至少一个小写字母' },
  { pattern: /[0-9]/, message: '密码必须包含至少一个数字' },
];

/** A confirmation field's rule: its value must equal the password field `field`. */
export function matchesPasswordRule(field: string): Rule {
  return ({ getFieldValue }) => ({
    validator: (_r, value) => (!value || getFieldValue(field) === value ? Promise.resolve() : Promise.reject(new Error('两次输入的密码不一致'))),
  });
}

export const STRENGTH_LEVELS = [
  { label: '非常弱', color: '#ff4d4f' },
  { label: '弱', color: '#ff7a45' },
  { label: '中等', color: '#ffa940' },
  { label: '强', color: '#52c41a' },
  { label: '非常强', color: '#389e0d' },
] as const;

/** 0..5: length ≥ 8, an upper-case letter, a lower-case letter, a digit, any other character. */
export function passwordScore(password: string): number {
  if (!password) return 0;
  let score = 0;
  if (password.length >= 8) score += 1;
  if (/[A-Z]/.test(password)) score += 1;
  if (/[a-z]/.test(password)) score += 1;
  if (/[0-9]/.test(password)) score += 1;
  if (/[^A-Za-z0-9]/.test(password)) score += 1;
  return score;
}

export function passwordStrength(password: string): { score: number; label: string; color: string; fraction: number } {
  const score = passwordScore(password);
  const level = STRENGTH_LEVELS[Math.min(score, 4)];
  return { score, label: level.label, color: level.color, fraction: score / 5 };
}

/** A mainland mobile number: 1, then 3 to 9, then nine digits. */
export const MAINLAND_PHONE = /^1[3-9]\d{9}$/;
