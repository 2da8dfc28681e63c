// Asking for a password reset mail to the registered e-mail address.
import { Button, Form, Input, Typography, type FormInstance } from 'antd';
import { BackToLogin } from './BackToLogin';

const { Title } = Typography;

interface Props {
  form: FormInstance<{ email: string }>;
  onFinish: (values: { email: string }) => void;
  submitting: boolean;
  onBack: () => void;
}

export function ForgotForm({ form, onFinish, submitting, onBack }: Props) {
  return (
    <div>
      <Title level={4}>找回密码</Title>
      <p style={{ color: '#595959' }}>请输入您注册时使用的邮箱,我们将发送密码重置链接</p>
      <Form form={form} layout="vertical" onFinish={onFinish} requiredMark={false}>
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
        <BackToLogin onBack={onBack} />
      </Form>
    </div>
  );
}
