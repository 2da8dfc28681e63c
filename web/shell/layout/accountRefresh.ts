// The account figures of the header: read from the service at once, every 30 s, and after a paid
// recharge. Failures keep the last known figures.
import { getMe, type PointsDetail } from '../authApi';
import { useStore } from '../store';

export const ACCOUNT_REFRESH_MS = 30000;

export async function refreshAccount(): Promise<void> {
  try {
    const answer = await getMe();
    const points = answer?.points;
    const detail: PointsDetail =
      typeof points === 'number' ? { balance: points } : points && typeof points === 'object' ? points : { balance: 0 };
    const s = useStore.getState();
    s.setPointsDetail(detail);
    s.setSubscription(answer?.subscription ?? null);
  } catch {
    /* the next period tries again */
  }
}
