// The registration form: nickname, e-mail and/or phone, password twice, the puzzle and the agreement.
import { Button, Checkbox, Form, Input } from 'antd';
import { MAINLAND_PHONE, PASSWORD_RULES, matchesPasswordRule } from '../../passwordRules';
import type { Puzzle } from '../usePuzzle';
import type { Registration } from '../useRegistration';
import { SliderPuzzle } from './SliderPuzzle';
import { StrengthMeter } from './StrengthMeter';

const TAKEN_STYLE = { color: '#ff4d4f' };

interface Props {
  registration: Registration;
  puzzle: Puzzle;
  submitting: boolean;
}

export function RegisterForm({ registration, puzzle, submitting }: Props) {
  const { registerForm, emailCheck, phoneCheck, onEmailChange, onPhoneChange, registerPassword, setRegisterPassword, registerBlocked, onRegister } =
    registration;
  return (
    <Form form={registerForm} layout="vertical" onFinish={onRegister} requiredMark={false} scrollToFirstError>
      <Form.Item name="nickname" label="昵称（可选）" rules={[{ max: 20, message: '昵称不能超过20个字符' }]}>
        <Input placeholder="设置一个昵称，方便商家与您联系" />
      </Form.Item>
      <Form.Item
        name="email"
        label="邮箱"
        extra={
          <>
            <div>为方便找回密码,请填有效邮箱(登录后也可在「账户设置」中补填)</div>
            {emailCheck.state === 'taken' && <div style={TAKEN_STYLE}>{emailCheck.message}</div>}
          </>
        }
        rules={[{ type: 'email', message: '请输入有效的邮箱格式' }]}
      >
        <Input placeholder="name@example.com(可选,与手机号至少填一个)" onChange={(e) => onEmailChange(e.target.value)} />
      </Form.Item>
      <Form.Item
        name="phone"
        label="手机号"
        extra={phoneCheck.state === 'taken' ? <div style={TAKEN_STYLE}>{phoneCheck.message}</div> : undefined}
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
        rules={[{ required: true, message: '请确认密码' }, matchesPasswordRule('password')]}
      >
        <Input.Password placeholder="请再次输入密码" />
      </Form.Item>
      <Form.Item label="安全验证">
        <SliderPuzzle puzzle={puzzle} />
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
}
