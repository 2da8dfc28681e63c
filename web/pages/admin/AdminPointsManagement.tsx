// "珀币管理": every user's points account, ledger and consumption, with manual top-ups,
// subscriptions, disabling, archiving and permanent deletion.
import { useState } from 'react';
import { Button, Card, Tabs, Typography } from 'antd';
import type { PointAccount } from './pointsAdmin';
import { ACCOUNTS_TABLE_CSS, AccountsTab } from './points/AccountsTab';
import { LedgerTab } from './points/LedgerTab';
import { StatsCards } from './points/StatsCards';
import { TopupDialog } from './points/TopupDialog';
import { usePointsStats } from './points/usePointsStats';

export function AdminPointsManagement() {
  const { stats, loadStats } = usePointsStats();
  const [tab, setTab] = useState('accounts');
  const [topupFor, setTopupFor] = useState<PointAccount | null>(null);
  const [accountsVersion, setAccountsVersion] = useState(0);

  return (
    <div>
      <style>{ACCOUNTS_TABLE_CSS}</style>
      <Typography.Title level={4}>珀币管理</Typography.Title>
      <Typography.Paragraph type="secondary">管理员功能：查看和管理所有用户的珀币账户、珀币流水及消费记录。</Typography.Paragraph>
      <StatsCards stats={stats} />
      <Button style={{ marginBottom: 16 }} onClick={() => void loadStats()}>
        刷新统计
      </Button>
      <Card>
        <Tabs
          activeKey={tab}
          onChange={setTab}
          items={[
            {
              key: 'accounts',
              label: '账户总览',
              children: <AccountsTab version={accountsVersion} onTopup={setTopupFor} />,
            },
            { key: 'ledger', label: '珀币明细', children: <LedgerTab kind="ledger" /> },
            { key: 'consumption', label: '消费记录', children: <LedgerTab kind="consumption" /> },
          ]}
        />
      </Card>
      <TopupDialog
        account={topupFor}
        onClose={() => setTopupFor(null)}
        onDone={() => {
          setTopupFor(null);
          void loadStats();
          setTab('accounts');
          setAccountsVersion((v) => v + 1);
        }}
      />
    </div>
  );
}

export default AdminPointsManagement;
