// A known user without an e-mail address is asked once to add one, for password recovery.
import { useEffect } from 'react';
import { useNavigate } from 'react-router-dom';
import { App as AntApp, Button } from 'antd';
import { useStore } from '../store';

export const EMAIL_PROMPTED_KEY = 'qz_email_prompted_v1';

const NOTICE_KEY = 'email-notice';

function alreadyPrompted(): boolean {
  try {
    return Boolean(localStorage.getItem(EMAIL_PROMPTED_KEY));
  } catch {
    return true;
  }
}

function rememberPrompted() {
  try {
    localStorage.setItem(EMAIL_PROMPTED_KEY, '1');
  } catch {
    /* ignored */
  }
}

export function useEmailNotice() {
  const navigate = useNavigate();
  const { notification } = AntApp.useApp();
  const userInfo = useStore((s) => s.userInfo);

  useEffect(() => {
    if (!userInfo || userInfo.email || alreadyPrompted()) return;
    notification.open({
      key: NOTICE_KEY,
      placement: 'topRight',
      duration: 0,
      message: '完善邮箱信息',
      description: '为方便找回密码,建议您尽快完善邮箱。登录后可在「账户设置」中补填。',
      btn: (
        <Button
          type="primary"
          size="small"
          onClick={() => {
            rememberPrompted();
            notification.destroy(NOTICE_KEY);
            navigate('/account');
          }}
        >
          去完善
        </Button>
      ),
      onClose: rememberPrompted,
    });
    return () => notification.destroy(NOTICE_KEY);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userInfo?.id]);
}
