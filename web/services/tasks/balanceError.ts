// Whether a refusal says the account cannot pay: a run of submits stops on it at once,
// since every further submit would be refused the same way.
const BALANCE_WORDS = ['余额', '积分', '珀币', '点数', 'insufficient', 'balance', 'credit', '欠费', '额度'];

export function isBalanceError(message: string | null | undefined): boolean {
  const text = String(message ?? '').toLowerCase();
  return text !== '' && BALANCE_WORDS.some((w) => text.includes(w));
}
