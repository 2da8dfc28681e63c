// Shown for every route whose page is not part of this build yet. It says so and offers nothing
// that could be mistaken for the page itself.
import { Result, Button } from 'antd';
import { useNavigate } from 'react-router-dom';

export function NotAvailablePage({ path }: { path: string; page?: string }) {
  const navigate = useNavigate();
  return (
    <Result
      status="info"
      title="该页面暂未开放"
      subTitle={`此功能（${path}）在当前版本中尚不可用。`}
      extra={
        <Button type="primary" onClick={() => navigate('/projects')}>
          返回店铺列表
        </Button>
      }
    />
  );
}

export default NotAvailablePage;
