// Password recovery and reset: asking for a reset mail, checking the link's token, setting the new password.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { App as AntApp, Form, type FormInstance } from 'antd';
import { forgotPassword, resetPassword, verifyResetToken } from '../authApi';
import { errorDetail } from '../apiClient';
import { RESET_FRAGMENT, resetTokenFromHash, type LoginMode } from './links';
import type { Busy } from './useSubmitting';

export type ResetLinkState = 'checking' | 'valid' | 'invalid';

export interface ResetValues {
  new_password: string;
  confirm_password: string;
}

export function usePasswordRecovery(busy: Busy, mode: LoginMode, setMode: (mode: LoginMode) => void) {
  const location = useLocation();
  const navigate = useNavigate();
  const { message } = AntApp.useApp();
  const resetToken = useMemo(() => resetTokenFromHash(location.hash), [location.hash]);
  const [forgotForm] = Form.useForm<{ email: string }>();
  const [resetForm] = Form.useForm<ResetValues>();
  const [resetState, setResetState] = useState<ResetLinkState>('checking');
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  // Outside the reset mode no reset link stays in the address.
  useEffect(() => {
    if (mode !== 'reset' && location.hash.startsWith(RESET_FRAGMENT)) {
      navigate(location.pathname, { replace: true, state: location.state });
    }
  }, [mode, location.hash, location.pathname, location.state, navigate]);

  useEffect(() => {
    if (mode !== 'reset') return;
    if (!resetToken) {
      setResetState('invalid');
      return;
    }
    let live = true;
    setResetState('checking');
    verifyResetToken(resetToken)
      .then((answer) => live && setResetState(answer?.valid === true ? 'valid' : 'invalid'))
      .catch(() => live && setResetState('invalid'));
    return () => {
      live = false;
    };
  }, [mode, resetToken]);

  // Once the message has been read, back to sign-in with the finished form emptied.
  const backToLoginAfter = (form: FormInstance, ms: number) =>
    timers.current.push(
      setTimeout(() => {
        setMode('login');
        form.resetFields();
      }, ms),
    );

  const onForgot = (values: { email: string }) =>
    busy(async () => {
      try {
        const answer = await forgotPassword(values.email);
        message.success(answer?.message || '如该邮箱已注册,您将收到找回密码的邮件');
        backToLoginAfter(forgotForm, 3000);
      } catch (error) {
        message.error(errorDetail(error, '请求失败,请稍后重试'));
      }
    });

  const onReset = async (values: ResetValues) => {
    if (!resetToken) return void message.error('链接无效,请重新申请找回密码');
    await busy(async () => {
      try {
        const answer = await resetPassword({ token: resetToken, new_password: values.new_password, confirm_password: values.confirm_password });
        message.success(answer?.message || '密码重置成功,请使用新密码登录');
        backToLoginAfter(resetForm, 2000);
      } catch (error) {
        message.error(errorDetail(error, '重置失败,请重新申请'));
      }
    });
  };

  return { forgotForm, resetForm, resetState, onForgot, onReset };
}
