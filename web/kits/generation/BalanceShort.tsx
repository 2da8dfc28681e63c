// A paid button refuses before the click when the balance cannot pay its shown price, and says
// why under it; every run page shows the same words.
import { Typography } from 'antd';
import { useStore } from '../../shell/store';
import { formatPoints } from '../../shell/pointsFormat';

/** The balance is below a known price (an unknown price, 0, refuses nothing). */
export const balanceShort = (balance: number, price: number): boolean => price > 0 && balance < price;

/** Whether the signed-in balance cannot pay `price`. */
export function useBalanceShort(price: number): boolean {
  const balance = useStore((s) => s.pointsBalance);
  return balanceShort(balance, price);
}

export function BalanceShortNote({ price, testId }: { price: number; testId?: string }) {
  const balance = useStore((s) => s.pointsBalance);
  if (!balanceShort(balance, price)) return null;
  return (
    <Typography.Text type="danger" style={{ fontSize: 12 }} data-testid={testId}>
      珀币余额不足（当前 {formatPoints(balance)} 珀币）
    </Typography.Text>
  );
}
