// The sign-in form: account and password, with the lock notice while sign-in is refused for a while.
import { Alert, Button, Form, Input, type FormInstance } from 'antd';
import type { SignInValues } from '../useSignIn';

interface Props {
  form: FormInstance<SignInValues>;
  onFinish: (values: SignInValues) => void;
  submitting: boolean;
  lockSeconds: number;
  onForgot: () => void;
}

export function SignInForm({ form, onFinish, submitting, lockSeconds, onForgot }: Props) {
  const locked = lockSeconds > 0;
  return (
    <Form form={form} layout="vertical" onFinish={onFinish} requiredMark={false}>
      <Form.Item name="username" label="手机号或邮箱" rules={[{ required: true, message: '请输入手机号或邮箱' }]}>
        <Input placeholder="请输入手机号或邮箱" autoComplete="username" />
      </Form.Item>
      <Form.Item name="password" label="密码" rules={[{ required: true, message: '请输入密码' }]}>
        <Input.Password placeholder="请输入密码" disabled={locked} autoComplete="current-password" />
      </Form.Item>
      {locked && (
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
      <Button type="primary" htmlType="submit" block loading={submitting} disabled={locked}>
        {locked ? '已锁定 (' + lockSeconds + 's)' : '登录'}
      </Button>
      <div style={{ textAlign: 'right', marginTop: 12 }}>
        <a onClick={onForgot}>忘记密码?</a>
      </div>
    </Form>
  );
}
