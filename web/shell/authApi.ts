// Sign-in, account and profile requests of the cloud service.
import { apiClient } from './apiClient';
import type { UserInfo } from './session';

export interface PointsDetail {
  balance?: number;
  resourcePack?: number;
  monthlyQuota?: number;
  monthlyConsumed?: number;
  planType?: string;
  planExpires?: string;
  planStart?: string;
}

export interface Subscription {
  isActive?: boolean;
  planName?: string;
  order?: { quantity?: number };
  [key: string]: unknown;
}

export interface LoginAnswer {
  access_token: string;
  user: UserInfo;
  points?: PointsDetail | number;
  subscription?: Subscription | null;
}

export interface CaptchaAnswer {
  captcha_key: string;
  background: string;
  slider: string;
  y: number;
  whitelisted?: boolean;
}

export interface Profile {
  id?: number | string;
  phone?: string;
  email?: string;
  nickname?: string;
  avatar?: string;
  createdAt?: string;
  lastLoginAt?: string;
}

export const login = (body: { username: string; password: string }) =>
  apiClient.post<LoginAnswer>('/auth/login', body);

export const register = (body: {
  password: string;
  nickname?: string;
  captcha_key: string;
  email?: string;
  phone?: string;
}) => apiClient.post('/auth/register', body);

export const getCaptcha = () => apiClient.get<CaptchaAnswer>('/auth/captcha');

export const verifyCaptcha = (body: { captcha_key: string; x_offset: number }) =>
  apiClient.post('/auth/captcha/verify', body);

export const checkEmail = (email: string) =>
  apiClient.post<{ available: boolean; message?: string }>('/auth/check-email', { email });

export const checkPhone = (phone: string) =>
  apiClient.post<{ available: boolean; message?: string }>('/auth/check-phone', { phone });

export const changePassword = (body: { old_password: string; new_password: string; confirm_password: string }) =>
  apiClient.post<{ access_token?: string; message?: string }>('/auth/password/change', body);

export const getMe = () =>
  apiClient.get<{ points?: PointsDetail | number; subscription?: Subscription | null }>('/auth/me');

export const forgotPassword = (email: string) =>
  apiClient.post<{ message?: string }>('/auth/forgot-password', { email });

export const verifyResetToken = (token: string) =>
  apiClient.get<{ valid?: boolean }>('/auth/forgot-password/verify-token?token=' + encodeURIComponent(token));

export const resetPassword = (body: { token: string; new_password: string; confirm_password: string }) =>
  apiClient.post<{ message?: string }>('/auth/reset-password', body);

export const getProfile = () => apiClient.get<{ success?: boolean; profile?: Profile }>('/users/profile');

export const updateProfile = (changes: { nickname?: string; email?: string; phone?: string }) =>
  apiClient.put<{ success?: boolean; profile?: Profile }>('/users/profile', changes);
