// Registering: live checks that the e-mail and phone are still free, the puzzle, then the request.
import { useRef, useState } from 'react';
import { App as AntApp, Form, type FormInstance } from 'antd';
import { checkEmail, checkPhone, register } from '../authApi';
import { errorDetail, responseDetail } from '../apiClient';
import type { LoginMode } from './links';
import type { Puzzle } from './usePuzzle';
import type { Busy } from './useSubmitting';
import type { SignInValues } from './useSignIn';

export interface Availability {
  state: 'unknown' | 'available' | 'taken';
  message: string;
  checking: boolean;
}

const UNKNOWN: Availability = { state: 'unknown', message: '', checking: false };

export interface RegisterValues {
  nickname?: string;
  email?: string;
  phone?: string;
  password: string;
}

/** Asks whether a value is still free once it is complete; an answer for a value since replaced is dropped. */
function useAvailability(ask: typeof checkEmail, complete: (value: string) => boolean) {
  const [check, setCheck] = useState<Availability>(UNKNOWN);
  const latest = useRef('');
  const onChange = (value: string) => {
    latest.current = value;
    if (!complete(value)) {
      setCheck(UNKNOWN);
      return;
    }
    setCheck({ state: 'unknown', message: '', checking: true });
    ask(value)
      .then((a) => {
        if (latest.current === value) setCheck({ state: a?.available ? 'available' : 'taken', message: a?.message ?? '', checking: false });
      })
      .catch(() => latest.current === value && setCheck(UNKNOWN));
  };
  return { check, setCheck, onChange };
}

/** The service's refusal for a value already registered, in its Chinese or English wording. */
const TAKEN_ANSWER = {
  email: [/该邮箱已被注册/, /email.*already.*registered/i],
  phone: [/该手机号已被注册/, /phone.*already.*registered/i],
};

export function useRegistration(busy: Busy, puzzle: Puzzle, loginForm: FormInstance<SignInValues>, setMode: (mode: LoginMode) => void) {
  const { message } = AntApp.useApp();
  const [registerForm] = Form.useForm();
  const [registerPassword, setRegisterPassword] = useState('');
  const email = useAvailability(checkEmail, (value) => value.includes('@'));
  const phone = useAvailability(checkPhone, (value) => value.length === 11);

  const onRegister = async (values: RegisterValues) => {
    const emailValue = values.email?.trim() ?? '';
    const phoneValue = values.phone?.trim() ?? '';
    if (!emailValue && !phoneValue) return void message.error('邮箱或手机号至少填一个');
    if (emailValue && email.check.state === 'taken') return void message.error('该邮箱已被注册，请使用其他邮箱或直接登录');
    if (phoneValue && phone.check.state === 'taken') return void message.error('该手机号已注册，请直接登录或使用其他手机号');
    const p = puzzle.stateRef.current;
    if (p.captcha && !p.verified) return void message.error(p.error || '请先完成滑块验证');
    if (!p.captcha) return void message.error('验证码未加载,请刷新页面重试');
    const body: Parameters<typeof register>[0] = { password: values.password, captcha_key: p.captcha.captcha_key };
    const nickname = values.nickname?.trim();
    if (nickname) body.nickname = nickname;
    if (emailValue) body.email = emailValue;
    if (phoneValue) body.phone = phoneValue;
    await busy(async () => {
      try {
        await register(body);
        message.success('注册成功，请登录');
        loginForm.setFieldsValue({ username: emailValue || phoneValue });
        setMode('login');
      } catch (error) {
        const detail = responseDetail(error);
        const text = typeof detail === 'string' ? detail : '';
        const isTaken = (field: keyof typeof TAKEN_ANSWER) => TAKEN_ANSWER[field].some((re) => re.test(text));
        if (emailValue && isTaken('email')) {
          email.setCheck({ state: 'taken', message: '该邮箱已被注册,请直接登录或使用其他邮箱', checking: false });
          registerForm.scrollToField('email');
        } else if (phoneValue && isTaken('phone')) {
          phone.setCheck({ state: 'taken', message: '该手机号已被注册,请直接登录或使用其他手机号', checking: false });
          registerForm.scrollToField('phone');
        } else {
          message.error(errorDetail(error, '注册失败'));
        }
      }
    });
  };

  const emailFilled = Boolean(Form.useWatch('email', registerForm));
  const phoneFilled = Boolean(Form.useWatch('phone', registerForm));
  const blockedBy = (filled: boolean, check: Availability) => filled && (check.state === 'taken' || check.checking);
  const registerBlocked = blockedBy(emailFilled, email.check) || blockedBy(phoneFilled, phone.check);

  return {
    registerForm,
    emailCheck: email.check,
    phoneCheck: phone.check,
    onEmailChange: email.onChange,
    onPhoneChange: phone.onChange,
    registerPassword,
    setRegisterPassword,
    registerBlocked,
    onRegister,
  };
}

export type Registration = ReturnType<typeof useRegistration>;
