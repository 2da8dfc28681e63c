// "账户设置": nickname, the one-time e-mail and phone, and the password change.
import { useEffect, useRef, useState } from 'react';
import { App as AntApp, Button, Card, Divider, Form, Input, Progress, Space, Typography } from 'antd';
import { useStore } from '../../shell/store';
import { changePassword, checkEmail, checkPhone, getProfile, updateProfile, type Profile } from '../../shell/authApi';
import { serviceDetail } from '../admin/adminApi';
import { nicknameFieldProblem, passwordHints, strengthLevel } from './passwordStrength';

const EMAIL_PROMPTED_KEY = 'qz_email_prompted_v1';

type Availability = { value: string; message: string } | null;

export function AccountSettings() {
  const { message } = AntApp.useApp();
  const [profile, setProfile] = useState<Profile | null>(null);
  const [profileForm] = Form.useForm();
  const [passwordForm] = Form.useForm();
  const [saving, setSaving] = useState(false);
  const [changing, setChanging] = useState(false);
  const [phoneIssue, setPhoneIssue] = useState<Availability>(null);
  const [emailIssue, setEmailIssue] = useState<Availability>(null);
  const [newPassword, setNewPassword] = useState('');
  const checkSeq = useRef({ phone: 0, email: 0 });

  useEffect(() => {
    let alive = true;
    getProfile()
      .then((answer) => {
        if (!alive) return;
        if (answer?.profile) setProfile(answer.profile);
        else throw new Error('no profile');
      })
      .catch(() => {
        if (!alive) return;
        const user = useStore.getState().userInfo;
        setProfile(user ? { id: user.id, phone: user.phone, nickname: user.nickname || user.username } : {});
      });
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    if (!profile) return;
    profileForm.setFieldsValue({ nickname: profile.nickname ?? '', phone: profile.phone ?? '', email: profile.email ?? '' });
  }, [profile, profileForm]);

  const hasPhone = Boolean(profile?.phone);
  const hasEmail = Boolean(profile?.email);

  const onPhoneChange = async (value: string) => {
    const seq = ++checkSeq.current.phone;
    setPhoneIssue(null);
    if (hasPhone || value.length !== 11) return;
    try {
      const answer = await checkPhone(value);
      if (seq === checkSeq.current.phone && answer && answer.available === false)
        setPhoneIssue({ value, message: answer.message || '该手机号已被注册' });
    } catch {
      /* the service decides at saving */
    }
  };

  const onEmailChange = async (value: string) => {
    const seq = ++checkSeq.current.email;
    setEmailIssue(null);
    if (hasEmail || !value.includes('@')) return;
    try {
      const answer = await checkEmail(value.trim());
      if (seq === checkSeq.current.email && answer && answer.available === false)
        setEmailIssue({ value, message: answer.message || '该邮箱已被注册' });
    } catch {
      /* the service decides at saving */
    }
  };

  const saveProfile = async () => {
    let values: { nickname?: string; phone?: string; email?: string };
    try {
      values = await profileForm.validateFields();
    } catch {
      return;
    }
    const changes: { nickname?: string; email?: string; phone?: string } = {};
    const nickname = (values.nickname ?? '').trim();
    if (nickname && nickname !== (profile?.nickname ?? '')) changes.nickname = nickname;
    const email = (values.email ?? '').trim();
    const phone = (values.phone ?? '').trim();
    if (!hasEmail && email) changes.email = email;
    if (!hasPhone && phone) changes.phone = phone;
    if (Object.keys(changes).length === 0) {
      message.info('没有需要修改的字段');
      return;
    }
    setSaving(true);
    try {
      const answer = await updateProfile(changes);
      const next = answer?.profile ?? { ...profile, ...changes };
      setProfile(next);
      const s = useStore.getState();
      if (s.userInfo) s.setUserInfo({ ...s.userInfo, ...next });
      if (next.email) {
        try {
          localStorage.removeItem(EMAIL_PROMPTED_KEY);
        } catch {
          /* ignored */
        }
      }
      if (changes.email && changes.phone) message.success('邮箱和手机号已完善');
      else if (changes.email) message.success('邮箱已完善');
      else if (changes.phone) message.success('手机号已完善');
      else message.success('昵称修改成功');
    } catch (error) {
      message.error(serviceDetail(error) || '修改失败');
    } finally {
      setSaving(false);
    }
  };

  const submitPassword = async () => {
    let values: { old_password: string; new_password: string; confirm_password: string };
    try {
      values = await passwordForm.validateFields();
    } catch {
      return;
    }
    if (values.old_password === values.new_password) {
      message.error('新密码不能与当前密码相同');
      return;
    }
    setChanging(true);
    try {
      const answer = await changePassword(values);
      if (answer?.access_token) useStore.getState().setToken(answer.access_token);
      message.success(answer?.message || '密码修改成功');
      passwordForm.resetFields();
      setNewPassword('');
    } catch (error) {
      message.error(serviceDetail(error) || '密码修改失败');
    } finally {
      setChanging(false);
    }
  };

  const strength = strengthLevel(newPassword);
  const blocked = Boolean(phoneIssue || emailIssue);

  return (
    <Card title="账户设置" style={{ maxWidth: 720 }}>
      <Typography.Title level={5}>账户信息</Typography.Title>
      <Form form={profileForm} layout="vertical" requiredMark={false}>
        <Form.Item
          label="昵称"
          name="nickname"
          rules={[
            {
              validator: (_, value) => {
                const problem = nicknameFieldProblem(String(value ?? ''), profile?.nickname);
                return problem ? Promise.reject(new Error(problem)) : Promise.resolve();
              },
            },
          ]}
        >
          <Input placeholder="请输入昵称" maxLength={50} />
        </Form.Item>
        <Form.Item
          label={hasPhone ? '手机号（账户号，已确认不可更改）' : '手机号（建议完善，方便找回密码）'}
          name="phone"
          validateStatus={phoneIssue ? 'error' : undefined}
          help={phoneIssue?.message}
        >
          <Input
            disabled={hasPhone}
            maxLength={11}
            placeholder="请输入11位手机号(只能填一次,确认后不可更改)"
            onChange={(e) => void onPhoneChange(e.target.value)}
          />
        </Form.Item>
        <Form.Item
          label={hasEmail ? '邮箱（账户号，已确认不可更改）' : '邮箱（建议完善，方便找回密码）'}
          name="email"
          validateStatus={emailIssue ? 'error' : undefined}
          help={emailIssue?.message}
        >
          <Input
            disabled={hasEmail}
            placeholder="请输入邮箱地址(只能填一次,确认后不可更改)"
            onChange={(e) => void onEmailChange(e.target.value)}
          />
        </Form.Item>
        <Button type="primary" loading={saving} disabled={blocked} onClick={() => void saveProfile()}>
          保存修改
        </Button>
      </Form>

      <Divider />
      <Typography.Title level={5}>修改密码</Typography.Title>
      <Form form={passwordForm} layout="vertical" requiredMark={false}>
        <Form.Item label="当前密码" name="old_password" rules={[{ required: true, message: '请输入当前密码' }]}>
          <Input.Password autoComplete="current-password" />
        </Form.Item>
        <Form.Item
          label="新密码"
          name="new_password"
          rules={[{ required: true, message: '请设置新密码（8-32位，含大小写字母和数字）' }]}
        >
          <Input.Password
            autoComplete="new-password"
            placeholder="请设置新密码（8-32位，含大小写字母和数字）"
            onChange={(e) => setNewPassword(e.target.value)}
          />
        </Form.Item>
        {newPassword && (
          <div data-testid="account-password-strength" style={{ marginTop: -12, marginBottom: 12 }}>
            <Space>
              <span>新密码强度：</span>
              <span style={{ color: strength.color }}>{strength.label}</span>
            </Space>
            <Progress percent={(strength.level / 4) * 100} showInfo={false} strokeColor={strength.color} size="small" />
          </div>
        )}
        <div style={{ background: '#fafafa', borderRadius: 6, padding: '8px 12px', marginBottom: 16 }}>
          <div style={{ fontWeight: 600, marginBottom: 4 }}>密码安全提示</div>
          {passwordHints(newPassword).map((h) => (
            <div key={h.text} style={{ color: h.ok ? '#52c41a' : '#999' }}>
              {h.ok ? '✓' : '○'} {h.text}
            </div>
          ))}
        </div>
        <Form.Item
          label="确认新密码"
          name="confirm_password"
          dependencies={['new_password']}
          rules={[
            { required: true, message: '请确认新密码' },
            ({ getFieldValue }) => ({
              validator: (_, value) =>
                !value || getFieldValue('new_password') === value ? Promise.resolve() : Promise.reject(new Error('两次输入的密码不一致')),
            }),
          ]}
        >
          <Input.Password autoComplete="new-password" />
        </Form.Item>
        <Button type="primary" loading={changing} onClick={() => void submitPassword()}>
          修改密码
        </Button>
      </Form>
    </Card>
  );
}

export default AccountSettings;
