// Signing in: keeps the session of the answer, returns to the kept page, counts down a lock.
import { useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Form } from 'antd';
import { login } from '../authApi';
import { errorDetail, httpStatus } from '../apiClient';
import { useStore } from '../store';
import { signInTarget, takeRedirect } from './links';
import type { Busy } from './useSubmitting';

export interface SignInValues {
  username: string;
  password: string;
}

/** The seconds of a lock the service asked for with Retry-After; NaN when it named none. */
function lockFor(error: unknown): number {
  const retryAfter = (error as { response?: { headers?: Record<string, unknown> } })?.response?.headers?.['retry-after'];
  return typeof retryAfter === 'string' && /^\d+$/.test(retryAfter.trim()) ? Number(retryAfter) : NaN;
}

export function useSignIn(busy: Busy) {
  const location = useLocation();
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const setToken = useStore((s) => s.setToken);
  const setUserInfo = useStore((s) => s.setUserInfo);
  const setPointsDetail = useStore((s) => s.setPointsDetail);
  const setSubscription = useStore((s) => s.setSubscription);
  const [loginForm] = Form.useForm<SignInValues>();
  const [lockSeconds, setLockSeconds] = useState(0);

  useEffect(() => {
    if (lockSeconds <= 0) return;
    const timer = setInterval(() => {
      setLockSeconds((n) => {
        if (n <= 1) {
          clearInterval(timer);
          message.info('账号已解锁,请重新登录');
          return 0;
        }
        return n - 1;
      });
    }, 1000);
    return () => clearInterval(timer);
    // Restart only when a new lock begins.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lockSeconds > 0]);

  const onLogin = (values: SignInValues) =>
    busy(async () => {
      try {
        const answer = await login({ username: values.username, password: values.password });
        setToken(answer.access_token);
        setUserInfo(answer.user);
        if (answer.points && typeof answer.points === 'object') setPointsDetail(answer.points);
        else setPointsDetail({ balance: Number(answer.points) || 0 });
        setSubscription(answer.subscription ?? null);
        message.success('登录成功');
        const from = (location.state as { from?: string } | null)?.from;
        const kept = takeRedirect();
        navigate(signInTarget(from || kept), { replace: true });
      } catch (error) {
        const seconds = lockFor(error);
        if (httpStatus(error) === 429 && seconds > 0) {
          setLockSeconds(seconds);
          message.warning('登录失败次数过多,请 ' + seconds + ' 秒后重试', 3);
          return;
        }
        message.error(errorDetail(error, '登录失败'));
      }
    });

  return { loginForm, lockSeconds, onLogin };
}
