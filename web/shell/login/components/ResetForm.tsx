// Setting a new password from a reset link, once the link's token has been found valid.
import { Button, Form, Input, Typography, type FormInstance } from 'antd';
import { PASSWORD_RULES, matchesPasswordRule } from '../../passwordRules';
import type { ResetLinkState, ResetValues } from '../usePasswordRecovery';
import { BackToLogin } from './BackToLogin';

const { Title } = Typography;

const LEAD: Record<ResetLinkState, string> = {
  checking: '正在校验链接...',
  valid: '请设置您的新密码',
  invalid: '链接无效或已过期',
};

interface Props {
  linkState: ResetLinkState;
  form: FormInstance<ResetValues>;
  onFinish: (values: ResetValues) => void;
  submitting: boolean;
  onBack: () => void;
  onAskAgain: () => void;
}

export function ResetForm({ linkState, form, onFinish, submitting, onBack, onAskAgain }: Props) {
  return (
    <div>
      <Title level={4}>重置密码</Title>
      <p style={{ color: '#595959' }}>{LEAD[linkState]}</p>
      {linkState === 'checking' && <div>校验中...</div>}
      {linkState === 'invalid' && (
        <div>
          <p>该链接已失效或已被使用。请重新申请找回密码。</p>
          <Button type="primary" onClick={onAskAgain}>
            重新申请
          </Button>
        </div>
      )}
      {linkState === 'valid' && (
        <Form form={form} layout="vertical" onFinish={onFinish} requiredMark={false}>
          <Form.Item name="new_password" label="新密码" rules={[{ required: true, message: '请输入新密码' }, ...PASSWORD_RULES]}>
            <Input.Password placeholder="8-32位,大小写字母+数字" />
          </Form.Item>
          <Form.Item
            name="confirm_password"
            label="确认新密码"
            dependencies={['new_password']}
            rules={[{ required: true, message: '请确认新密码' }, matchesPasswordRule('new_password')]}
          >
            <Input.Password placeholder="请再次输入新密码" />
          </Form.Item>
          <Button type="primary" htmlType="submit" block loading={submitting}>
            重置密码
          </Button>
          <BackToLogin onBack={onBack} />
        </Form>
      )}
    </div>
  );
}
