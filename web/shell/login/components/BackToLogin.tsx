// The link under the recovery forms that leads back to sign-in.
export function BackToLogin({ onBack }: { onBack: () => void }) {
  return (
    <div style={{ marginTop: 12 }}>
      <a onClick={onBack}>返回登录</a>
    </div>
  );
}
