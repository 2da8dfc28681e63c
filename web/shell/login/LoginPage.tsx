// The sign-in page: sign-in, registration behind a slider puzzle, password recovery and reset.
import { useState, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { Card, Tabs } from 'antd';
import { RESET_FRAGMENT, type LoginMode } from './links';
import { usePuzzle } from './usePuzzle';
import { useSubmitting } from './useSubmitting';
import { useSignIn } from './useSignIn';
import { usePasswordRecovery } from './usePasswordRecovery';
import { useRegistration } from './useRegistration';
import { useEmailNotice } from './useEmailNotice';
import { SignInForm } from './components/SignInForm';
import { RegisterForm } from './components/RegisterForm';
import { ForgotForm } from './components/ForgotForm';
import { ResetForm } from './components/ResetForm';

const TABS = [
  { key: 'login', label: '登录' },
  { key: 'register', label: '注册' },
];

export function LoginPage() {
  const location = useLocation();
  const [mode, setMode] = useState<LoginMode>(() => (location.hash.startsWith(RESET_FRAGMENT) ? 'reset' : 'login'));
  const { submitting, busy } = useSubmitting();
  const puzzle = usePuzzle();
  const signIn = useSignIn(busy);
  const recovery = usePasswordRecovery(busy, mode, setMode);
  const registration = useRegistration(busy, puzzle, signIn.loginForm, setMode);
  useEmailNotice();

  const switchMode = (next: LoginMode) => {
    setMode(next);
    if (next === 'register') void puzzle.load();
  };
  const backToLogin = () => setMode('login');

  const panes: Record<LoginMode, () => ReactNode> = {
    login: () => (
      <SignInForm
        form={signIn.loginForm}
        onFinish={signIn.onLogin}
        submitting={submitting}
        lockSeconds={signIn.lockSeconds}
        onForgot={() => switchMode('forgot')}
      />
    ),
    register: () => <RegisterForm registration={registration} puzzle={puzzle} submitting={submitting} />,
    forgot: () => <ForgotForm form={recovery.forgotForm} onFinish={recovery.onForgot} submitting={submitting} onBack={backToLogin} />,
    reset: () => (
      <ResetForm
        linkState={recovery.resetState}
        form={recovery.resetForm}
        onFinish={recovery.onReset}
        submitting={submitting}
        onBack={backToLogin}
        onAskAgain={() => setMode('forgot')}
      />
    ),
  };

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
        {mode !== 'forgot' && (
          <Tabs centered activeKey={mode === 'register' ? 'register' : 'login'} onChange={(key) => switchMode(key as LoginMode)} items={TABS} />
        )}
        {panes[mode]()}
      </Card>
    </div>
  );
}

export default LoginPage;
