// The figures of the points overview cards, loaded on opening and on demand.
import { useCallback, useEffect, useState } from 'react';
import { adminApi } from '../adminApi';

export interface PointsStats {
  totalAccounts?: number;
  totalBalance?: number;
  todayConsumption?: number;
  recentConsumeCount?: number;
  totalMonthlyQuota?: number;
  totalMonthlyConsumed?: number;
  totalResourcePack?: number;
  subscribedAccounts?: number;
  monthlySubscriptions?: number;
  yearlySubscriptions?: number;
}

export function usePointsStats() {
  const [stats, setStats] = useState<PointsStats>({});

  const loadStats = useCallback(async () => {
    try {
      setStats((await adminApi.getPointsStats()) ?? {});
    } catch {
      /* the cards keep their figures */
    }
  }, []);

  useEffect(() => {
    void loadStats();
  }, [loadStats]);

  return { stats, loadStats };
}
