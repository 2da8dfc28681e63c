// The sign-in page: sign-in, registration behind a slider puzzle, password recovery and reset.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { Alert, App as AntApp, Button, Card, Checkbox, Form, Input, Tabs, Typography } from 'antd';
import {
  checkEmail,
  checkPhone,
  forgotPassword,
  getCaptcha,
  login,
  register,
  resetPassword,
  verifyCaptcha,
  verifyResetToken,
  type CaptchaAnswer,
} from './authApi';
import { errorDetail, httpStatus } from './apiClient';
import { useStore } from './store';
import { MAINLAND_PHONE, PASSWORD_RULES, passwordStrength } from './passwordRules';

export type LoginMode = 'login' | 'register' | 'forgot' | 'reset';

export const LOGIN_REDIRECT_KEY = 'qz_login_redirect';
export const EMAIL_PROMPTED_KEY = 'qz_email_prompted_v1';
const RESET_FRAGMENT = '#/reset-password';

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

function readRedirect(): string | null {
  try {
    return sessionStorage.getItem(LOGIN_REDIRECT_KEY);
  } catch {
    return null;
  }
}

/** Where a successful sign-in goes: the kept page, unless it is the sign-in page or the root. */
export function signInTarget(returnPath: string | null | undefined): string {
  return returnPath && returnPath !== '/login' && returnPath !== '/' ? returnPath : '/projects';
}

const { Text, Title } = Typography;

// ---- slider puzzle ----------------------------------------------------------------------------

const IMAGE_WIDTH = 320;
const IMAGE_HEIGHT = 160;
const PIECE = 50;

interface PuzzleState {
  captcha: CaptchaAnswer | null;
  loading: boolean;
  verified: boolean;
  verifying: boolean;
  dragging: boolean;
  error: string;
  offset: number;
}

const INITIAL_PUZZLE: PuzzleState = { captcha: null, loading: false, verified: false, verifying: false, dragging: false, error: '', offset: 0 };

function usePuzzle() {
  const [state, setState] = useState<PuzzleState>(INITIAL_PUZZLE);
  const stateRef = useRef(state);
  stateRef.current = state;

  const load = useCallback(async () => {
    setState((s) => ({ ...s, loading: true, error: '', verified: false, offset: 0 }));
    try {
      const captcha = await getCaptcha();
      setState((s) => ({ ...s, captcha, loading: false, verified: captcha?.whitelisted === true }));
    } catch (e) {
      const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
      const error = detail == null ? '加载滑块失败,请刷新页面重试' : typeof detail === 'string' ? detail : '加载滑块失败';
      setState((s) => ({ ...s, loading: false, error }));
    }
  }, []);

  const verify = useCallback(async () => {
    const { captcha, offset } = stateRef.current;
    if (!captcha || captcha.whitelisted) return;
    setState((s) => ({ ...s, verifying: true }));
    try {
      await verifyCaptcha({ captcha_key: captcha.captcha_key, x_offset: Math.round(offset) });
      setState((s) => ({ ...s, verifying: false, verified: true, error: '' }));
    } catch (e) {
      console.warn('[Login] captcha verify failed:', e);
      const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
      setState((s) => ({ ...s, verifying: false, verified: false, offset: 0, error: typeof detail === 'string' && detail ? detail : '滑块验证失败' }));
    }
  }, []);

  return { state, setState, load, verify, stateRef };
}

function PuzzleView({ puzzle }: { puzzle: ReturnType<typeof usePuzzle> }) {
  const { state, setState, load, verify, stateRef } = puzzle;
  const imageRef = useRef<HTMLDivElement>(null);

  const offsetFor = (clientX: number) => {
    const rect = imageRef.current?.getBoundingClientRect();
    const left = rect?.left ?? 0;
    const width = rect?.width || IMAGE_WIDTH;
    return Math.min(Math.max(clientX - left, 0), width - PIECE);
  };

  useEffect(() => {
    if (!state.dragging) return;
    const move = (e: MouseEvent | TouchEvent) => {
      const x = 'touches' in e ? e.touches[0]?.clientX : (e as MouseEvent).clientX;
      if (typeof x === 'number') setState((s) => ({ ...s, offset: offsetFor(x) }));
    };
    const up = () => {
      if (!stateRef.current.dragging) return;
      setState((s) => ({ ...s, dragging: false }));
      void verify();
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('touchmove', move);
    window.addEventListener('mouseup', up);
    window.addEventListener('touchend', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('touchmove', move);
      window.removeEventListener('mouseup', up);
      window.removeEventListener('touchend', up);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.dragging]);

  const start = (clientX: number) => {
    if (stateRef.current.verified || !stateRef.current.captcha) return;
    setState((s) => ({ ...s, offset: offsetFor(clientX), dragging: true }));
  };

  const box: CSSProperties = { width: IMAGE_WIDTH, padding: 12, border: '1px solid #d9d9d9', borderRadius: 6, textAlign: 'center' };
  if (state.loading) return <div style={box}>加载中...</div>;
  if (!state.captcha) {
    if (state.error)
      return (
        <div style={box}>
          <Text type="danger">{state.error}</Text>{' '}
          <a onClick={() => void load()}>重试</a>
        </div>
      );
    return <div style={box}>加载中...</div>;
  }
  if (state.captcha.whitelisted) return <div style={{ ...box, color: '#389e0d' }}>✓ 已通过环境校验</div>;

  const knobColor = state.verified ? '#52c41a' : state.verifying ? '#fa8c16' : '#1677ff';
  const knobText = state.verified ? '✓' : state.verifying ? '...' : '➤';
  const hint = state.verified ? '已通过验证' : state.verifying ? '验证中...' : state.error || '拖动滑块完成拼图';
  const ratio = state.offset / (IMAGE_WIDTH - PIECE);
  return (
    <div style={{ width: IMAGE_WIDTH }}>
      <div ref={imageRef} style={{ position: 'relative', width: IMAGE_WIDTH, height: IMAGE_HEIGHT, userSelect: 'none' }}>
        <img src={state.captcha.background} alt="" draggable={false} style={{ width: IMAGE_WIDTH, height: IMAGE_HEIGHT, display: 'block' }} />
        <img
          src={state.captcha.slider}
          alt=""
          draggable={false}
          style={{ position: 'absolute', left: state.offset, top: state.captcha.y, width: PIECE, height: PIECE }}
        />
      </div>
      <div
        data-testid="captcha-rail"
        onMouseDown={(e) => start(e.clientX)}
        onTouchStart={(e) => e.touches[0] && start(e.touches[0].clientX)}
        style={{ position: 'relative', width: IMAGE_WIDTH, height: 36, marginTop: 8, background: '#f0f0f0', borderRadius: 18, cursor: 'pointer', userSelect: 'none' }}
      >
        <div
          style={{
            position: 'absolute',
            top: 2,
            left: `calc(${ratio * 100}% - ${ratio * 32}px)`,
            width: 32,
            height: 32,
            borderRadius: 16,
            background: knobColor,
            color: '#fff',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {knobText}
        </div>
        <div style={{ lineHeight: '36px', textAlign: 'center', color: '#8c8c8c', fontSize: 13 }}>{hint}</div>
      </div>
      {state.error && !state.verified && (
        <div style={{ marginTop: 4, fontSize: 12 }}>
          <Text type="danger">{state.error}</Text> <a onClick={() => void load()}>换一张</a>
        </div>
      )}
    </div>
  );
}

// ---- page -------------------------------------------------------------------------------------

interface Availability {
  state: 'unknown' | 'available' | 'taken';
  message: string;
  checking: boolean;
}

const UNKNOWN: Availability = { state: 'unknown', message: '', checking: false };

function StrengthMeter({ password }: { password: string }) {
  const s = passwordStrength(password);
  if (s.score <= 0) return null;
  return (
    <div data-testid="password-strength" style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: -16, marginBottom: 16 }}>
      <div style={{ flex: 1, height: 6, background: '#f0f0f0', borderRadius: 3 }}>
        <div style={{ width: `${s.fraction * 100}%`, height: '100%', background: s.color, borderRadius: 3 }} />
      </div>
      <span style={{ color: s.color, fontSize: 12 }}>{s.label}</span>
    </div>
  );
}

export function LoginPage() {
  const location = useLocation();
  const navigate = useNavigate();
  const { message, notification } = AntApp.useApp();
  const setToken = useStore((s) => s.setToken);
  const setUserInfo = useStore((s) => s.setUserInfo);
  const setPointsDetail = useStore((s) => s.setPointsDetail);
  const setSubscription = useStore((s) => s.setSubscription);
  const userInfo = useStore((s) => s.userInfo);

  const [mode, setMode] = useState<LoginMode>(() => (location.hash.startsWith(RESET_FRAGMENT) ? 'reset' : 'login'));
  const resetToken = useMemo(() => resetTokenFromHash(location.hash), [location.hash]);
  const [loginForm] = Form.useForm();
  const [registerForm] = Form.useForm();
  const [forgotForm] = Form.useForm();
  const [resetForm] = Form.useForm();
  const [submitting, setSubmitting] = useState(false);
  const [lockSeconds, setLockSeconds] = useState(0);
  const [emailCheck, setEmailCheck] = useState<Availability>(UNKNOWN);
  const [phoneCheck, setPhoneCheck] = useState<Availability>(UNKNOWN);
  const [resetState, setResetState] = useState<'checking' | 'valid' | 'invalid'>('checking');
  const [registerPassword, setRegisterPassword] = useState('');
  const puzzle = usePuzzle();
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const latestEmail = useRef('');
  const latestPhone = useRef('');

  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  // Lock countdown.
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

  // Fragment clearing: outside the reset mode no reset link stays in the address.
  useEffect(() => {
    if (mode !== 'reset' && location.hash.startsWith(RESET_FRAGMENT)) {
      navigate(location.pathname, { replace: true, state: location.state });
    }
  }, [mode, location.hash, location.pathname, location.state, navigate]);

  // Reset link check.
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

  // E-mail notice for a known user without an e-mail address.
  useEffect(() => {
    if (!userInfo || userInfo.email) return;
    let prompted: string | null = null;
    try {
      prompted = localStorage.getItem(EMAIL_PROMPTED_KEY);
    } catch {
      prompted = '1';
    }
    if (prompted) return;
    const key = 'email-notice';
    const remember = () => {
      try {
        localStorage.setItem(EMAIL_PROMPTED_KEY, '1');
      } catch {
        /* ignored */
      }
    };
    notification.open({
      key,
      placement: 'topRight',
      duration: 0,
      message: '完善邮箱信息',
      description: '为方便找回密码,建议您尽快完善邮箱。登录后可在「账户设置」中补填。',
      btn: (
        <Button
          type="primary"
          size="small"
          onClick={() => {
            remember();
            notification.destroy(key);
            navigate('/account');
          }}
        >
          去完善
        </Button>
      ),
      onClose: remember,
    });
    return () => notification.destroy(key);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userInfo?.id]);

  const switchMode = (next: LoginMode) => {
    setMode(next);
    if (next === 'register') void puzzle.load();
  };

  // ---- sign-in ----
  const onLogin = async (values: { username: string; password: string }) => {
    setSubmitting(true);
    try {
      const answer = await login({ username: values.username, password: values.password });
      setToken(answer.access_token);
      setUserInfo(answer.user);
      if (answer.points && typeof answer.points === 'object') setPointsDetail(answer.points);
      else setPointsDetail({ balance: Number(answer.points) || 0 });
      setSubscription(answer.subscription ?? null);
      message.success('登录成功');
      const from = (location.state as { from?: string } | null)?.from;
      const target = signInTarget(from || readRedirect());
      try {
        sessionStorage.removeItem(LOGIN_REDIRECT_KEY);
      } catch {
        /* ignored */
      }
      navigate(target, { replace: true });
    } catch (error) {
      const retryAfter = (error as { response?: { headers?: Record<string, unknown> } })?.response?.headers?.['retry-after'];
      const seconds = typeof retryAfter === 'string' && /^\d+$/.test(retryAfter.trim()) ? Number(retryAfter) : NaN;
      if (httpStatus(error) === 429 && seconds > 0) {
        setLockSeconds(seconds);
        message.warning('登录失败次数过多,请 ' + seconds + ' 秒后重试', 3);
        return;
      }
      message.error(errorDetail(error, '登录失败'));
    } finally {
      setSubmitting(false);
    }
  };

  // ---- registration ----
  // Asks whether an e-mail or phone is still free; an answer for a value since replaced is dropped.
  const watchAvailability = (
    value: string,
    complete: boolean,
    latest: { current: string },
    setCheck: (check: Availability) => void,
    ask: typeof checkEmail,
  ) => {
    latest.current = value;
    if (!complete) {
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
  const onEmailChange = (value: string) => watchAvailability(value, value.includes('@'), latestEmail, setEmailCheck, checkEmail);
  const onPhoneChange = (value: string) => watchAvailability(value, value.length === 11, latestPhone, setPhoneCheck, checkPhone);

  const onRegister = async (values: { nickname?: string; email?: string; phone?: string; password: string }) => {
    const email = values.email?.trim() ?? '';
    const phone = values.phone?.trim() ?? '';
    if (!email && !phone) return void message.error('邮箱或手机号至少填一个');
    if (email && emailCheck.state === 'taken') return void message.error('该邮箱已被注册，请使用其他邮箱或直接登录');
    if (phone && phoneCheck.state === 'taken') return void message.error('该手机号已注册，请直接登录或使用其他手机号');
    const p = puzzle.stateRef.current;
    if (p.captcha && !p.verified) return void message.error(p.error || '请先完成滑块验证');
    if (!p.captcha) return void message.error('验证码未加载,请刷新页面重试');
    const body: Parameters<typeof register>[0] = { password: values.password, captcha_key: p.captcha.captcha_key };
    const nickname = values.nickname?.trim();
    if (nickname) body.nickname = nickname;
    if (email) body.email = email;
    if (phone) body.phone = phone;
    setSubmitting(true);
    try {
      await register(body);
      message.success('注册成功，请登录');
      loginForm.setFieldsValue({ username: email || phone });
      setMode('login');
    } catch (error) {
      const detail = (error as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
      const text = typeof detail === 'string' ? detail : '';
      if (email && (/该邮箱已被注册/.test(text) || /email.*already.*registered/i.test(text))) {
        setEmailCheck({ state: 'taken', message: '该邮箱已被注册,请直接登录或使用其他邮箱', checking: false });
        registerForm.scrollToField('email');
      } else if (phone && (/该手机号已被注册/.test(text) || /phone.*already.*registered/i.test(text))) {
        setPhoneCheck({ state: 'taken', message: '该手机号已被注册,请直接登录或使用其他手机号', checking: false });
        registerForm.scrollToField('phone');
      } else {
        message.error(errorDetail(error, '注册失败'));
      }
    } finally {
      setSubmitting(false);
    }
  };

  // ---- recovery and reset ----
  // Once the message has been read, back to sign-in with the finished form emptied.
  const backToLoginAfter = (form: typeof forgotForm, ms: number) =>
    timers.current.push(
      setTimeout(() => {
        setMode('login');
        form.resetFields();
      }, ms),
    );
  const onForgot = async (values: { email: string }) => {
    setSubmitting(true);
    try {
      const answer = await forgotPassword(values.email);
      message.success(answer?.message || '如该邮箱已注册,您将收到找回密码的邮件');
      backToLoginAfter(forgotForm, 3000);
    } catch (error) {
      message.error(errorDetail(error, '请求失败,请稍后重试'));
    } finally {
      setSubmitting(false);
    }
  };

  const onReset = async (values: { new_password: string; confirm_password: string }) => {
    if (!resetToken) return void message.error('链接无效,请重新申请找回密码');
    setSubmitting(true);
    try {
      const answer = await resetPassword({ token: resetToken, new_password: values.new_password, confirm_password: values.confirm_password });
      message.success(answer?.message || '密码重置成功,请使用新密码登录');
      backToLoginAfter(resetForm, 2000);
    } catch (error) {
      message.error(errorDetail(error, '重置失败,请重新申请'));
    } finally {
      setSubmitting(false);
    }
  };

  const emailFilled = Boolean(Form.useWatch('email', registerForm));
  const phoneFilled = Boolean(Form.useWatch('phone', registerForm));
  const registerBlocked =
    (emailFilled && (emailCheck.state === 'taken' || emailCheck.checking)) || (phoneFilled && (phoneCheck.state === 'taken' || phoneCheck.checking));

  const tabKey = mode === 'register' ? 'register' : 'login';

  // Keyed so that switching tabs mounts a new form on its own instance instead of handing the
  // mounted one the other tab's instance, which it would ignore.
  const loginPane = (
    <Form key="login" form={loginForm} layout="vertical" onFinish={onLogin} requiredMark={false}>
      <Form.Item name="username" label="手机号或邮箱" rules={[{ required: true, message: '请输入手机号或邮箱' }]}>
        <Input placeholder="请输入手机号或邮箱" autoComplete="username" />
      </Form.Item>
      <Form.Item name="password" label="密码" rules={[{ required: true, message: '请输入密码' }]}>
        <Input.Password placeholder="请输入密码" disabled={lockSeconds > 0} autoComplete="current-password" />
      </Form.Item>
      {lockSeconds > 0 && (
        <Alert
          type="warning"
          showIcon
          style={{ marginBottom: 16 }}
          message="账号已临时锁定"
          description={
            <span>
              连续登录失败次数过多,请等待<b>{lockSeconds}</b>秒后重试
            </span>
          }
        />
      )}
      <Button type="primary" htmlType="submit" block loading={submitting} disabled={lockSeconds > 0}>
        {lockSeconds > 0 ? '已锁定 (' + lockSeconds + 's)' : '登录'}
      </Button>
      <div style={{ textAlign: 'right', marginTop: 12 }}>
        <a onClick={() => switchMode('forgot')}>忘记密码?</a>
      </div>
    </Form>
  );

  const registerPane = (
    <Form key="register" form={registerForm} layout="vertical" onFinish={onRegister} requiredMark={false} scrollToFirstError>
      <Form.Item name="nickname" label="昵称（可选）" rules={[{ max: 20, message: '昵称不能超过20个字符' }]}>
        <Input placeholder="设置一个昵称，方便商家与您联系" />
      </Form.Item>
      <Form.Item
        name="email"
        label="邮箱"
        extra={
          <>
            <div>为方便找回密码,请填有效邮箱(登录后也可在「账户设置」中补填)</div>
            {emailCheck.state === 'taken' && <div style={{ color: '#ff4d4f' }}>{emailCheck.message}</div>}
          </>
        }
        rules={[{ type: 'email', message: '请输入有效的邮箱格式' }]}
      >
        <Input placeholder="name@example.com(可选,与手机号至少填一个)" onChange={(e) => onEmailChange(e.target.value)} />
      </Form.Item>
      <Form.Item
        name="phone"
        label="手机号"
        extra={phoneCheck.state === 'taken' ? <div style={{ color: '#ff4d4f' }}>{phoneCheck.message}</div> : undefined}
        rules={[
          {
            validator: (_r, value: string | undefined) =>
              !value || MAINLAND_PHONE.test(value) ? Promise.resolve() : Promise.reject(new Error('请输入有效的中国大陆手机号(可选)')),
          },
        ]}
      >
        <Input placeholder="11位手机号(可选,与邮箱至少填一个)" onChange={(e) => onPhoneChange(e.target.value)} />
      </Form.Item>
      <Form.Item name="password" label="密码" rules={[{ required: true, message: '请设置密码' }, ...PASSWORD_RULES]}>
        <Input.Password placeholder="8-32位，必须包含大小写字母和数字" onChange={(e) => setRegisterPassword(e.target.value)} />
      </Form.Item>
      <StrengthMeter password={registerPassword} />
      <Form.Item
        name="confirm_password"
        label="确认密码"
        dependencies={['password']}
        rules={[
          { required: true, message: '请确认密码' },
          ({ getFieldValue }) => ({
            validator: (_r, value) => (!value || getFieldValue('password') === value ? Promise.resolve() : Promise.reject(new Error('两次输入的密码不一致'))),
          }),
        ]}
      >
        <Input.Password placeholder="请再次输入密码" />
      </Form.Item>
      <Form.Item label="安全验证">
        <PuzzleView puzzle={puzzle} />
      </Form.Item>
      <Form.Item
        name="agreement"
        valuePropName="checked"
        rules={[{ validator: (_r, v) => (v ? Promise.resolve() : Promise.reject(new Error('请同意用户协议'))) }]}
      >
        <Checkbox>
          我已阅读并同意 <a onClick={(e) => e.preventDefault()}>《用户服务协议》</a> 和 <a onClick={(e) => e.preventDefault()}>《隐私政策》</a>
        </Checkbox>
      </Form.Item>
      <Button type="primary" htmlType="submit" block loading={submitting} disabled={registerBlocked}>
        注册
      </Button>
    </Form>
  );

  const forgotPane = (
    <div>
      <Title level={4}>找回密码</Title>
      <p style={{ color: '#595959' }}>请输入您注册时使用的邮箱,我们将发送密码重置链接</p>
      <Form form={forgotForm} layout="vertical" onFinish={onForgot} requiredMark={false}>
        <Form.Item
          name="email"
          rules={[
            { required: true, message: '请输入邮箱' },
            { type: 'email', message: '请输入有效的邮箱格式' },
          ]}
        >
          <Input placeholder="name@example.com" />
        </Form.Item>
        <Button type="primary" htmlType="submit" block loading={submitting}>
          发送重置链接
        </Button>
        <div style={{ marginTop: 12 }}>
          <a onClick={() => setMode('login')}>返回登录</a>
        </div>
      </Form>
    </div>
  );

  const resetPane = (
    <div>
      <Title level={4}>重置密码</Title>
      <p style={{ color: '#595959' }}>
        {resetState === 'checking' ? '正在校验链接...' : resetState === 'valid' ? '请设置您的新密码' : '链接无效或已过期'}
      </p>
      {resetState === 'checking' && <div>校验中...</div>}
      {resetState === 'invalid' && (
        <div>
          <p>该链接已失效或已被使用。请重新申请找回密码。</p>
          <Button type="primary" onClick={() => setMode('forgot')}>
            重新申请
          </Button>
        </div>
      )}
      {resetState === 'valid' && (
        <Form form={resetForm} layout="vertical" onFinish={onReset} requiredMark={false}>
          <Form.Item name="new_password" label="新密码" rules={[{ required: true, message: '请输入新密码' }, ...PASSWORD_RULES]}>
            <Input.Password placeholder="8-32位,大小写字母+数字" />
          </Form.Item>
          <Form.Item
            name="confirm_password"
            label="确认新密码"
            dependencies={['new_password']}
            rules={[
              { required: true, message: '请确认新密码' },
              ({ getFieldValue }) => ({
                validator: (_r, value) =>
                  !value || getFieldValue('new_password') === value ? Promise.resolve() : Promise.reject(new Error('两次输入的密码不一致')),
              }),
            ]}
          >
            <Input.Password placeholder="请再次输入新密码" />
          </Form.Item>
          <Button type="primary" htmlType="submit" block loading={submitting}>
            重置密码
          </Button>
          <div style={{ marginTop: 12 }}>
            <a onClick={() => setMode('login')}>返回登录</a>
          </div>
        </Form>
      )}
    </div>
  );

  const body = mode === 'forgot' ? forgotPane : mode === 'reset' ? resetPane : mode === 'register' ? registerPane : loginPane;

  return (
    <div
      style={{
        minHeight: 'calc(100% + 48px)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'linear-gradient(135deg, #667eea 0%, #764ba2 100%)',
        padding: 24,
        margin: -24,
      }}
    >
      <Card style={{ width: 420, minHeight: 480 }} styles={{ body: { padding: '48px 48px 40px 48px' } }}>
        {(mode === 'login' || mode === 'register' || mode === 'reset') && (
          <Tabs
            centered
            activeKey={tabKey}
            onChange={(key) => switchMode(key as LoginMode)}
            items={[
              { key: 'login', label: '登录' },
              { key: 'register', label: '注册' },
            ]}
          />
        )}
        {body}
      </Card>
    </div>
  );
}

export default LoginPage;
