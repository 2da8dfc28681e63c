// The confirmed account actions of the accounts table: status changes, archiving, permanent
// deletion and the batch forms of them; each reloads the list when done.
import { App as AntApp, Input } from 'antd';
import { adminApi, serviceDetail } from '../adminApi';
import { batchResult, type PointAccount } from '../pointsAdmin';
import { nameOf } from './pointsView';

export type BatchVerb = '启用' | '禁用' | '归档';

interface AccountActionsInput {
  rows: PointAccount[];
  selected: number[];
  setSelected: (ids: number[]) => void;
  load: () => Promise<void>;
}

export function useAccountActions({ rows, selected, setSelected, load }: AccountActionsInput) {
  const { message, modal } = AntApp.useApp();
  const setUserStatus = (a: PointAccount, verb: string, next: string) => {
    modal.confirm({
      title: verb + '用户',
      content: '确定要' + verb + '用户「' + nameOf(a) + '」吗？' + (next === 'deactivated' ? '注销后用户将无法登录。' : ''),
      onOk: async () => {
        try {
          await adminApi.updateUserStatus(a.userId, { status: next, reason: '管理员操作：' + verb });
          message.success('用户已' + verb);
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || verb + '失败');
        }
      },
    });
  };

  const archive = (a: PointAccount) => {
    let reason = '管理员手动归档';
    modal.confirm({
      title: '归档用户',
      content: (
        <div>
          <p>确定要归档用户「{nameOf(a)}」吗？</p>
          <div>归档后：</div>
          <div>- 用户无法登录</div>
          <div>- 账户数据将移到历史记录中保留</div>
          <div>- 珀币和消费记录等数据会保留快照</div>
          <Input.TextArea defaultValue={reason} rows={2} style={{ marginTop: 8 }} onChange={(e) => (reason = e.target.value)} />
        </div>
      ),
      onOk: async () => {
        try {
          await adminApi.archiveUser(a.userId, reason.trim() || '管理员手动归档');
          message.success('用户已归档到历史记录');
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || '归档失败');
        }
      },
    });
  };

  const purge = (a: PointAccount) => {
    modal.confirm({
      title: '永久删除用户',
      content: '确定要彻底删除用户「' + nameOf(a) + '」吗？此操作不可恢复，会清除该用户的所有关联数据（任务、订单、珀币等）。',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          const answer = await adminApi.permanentlyDeleteArchivedUser(a.userId);
          message.success(answer?.message || '已删除');
          await load();
        } catch (error) {
          message.error(serviceDetail(error) || '删除失败');
        }
      },
    });
  };

  const batch = (verb: BatchVerb) => {
    const chosen = rows.filter((r) => selected.includes(r.userId));
    const count = chosen.length;
    modal.confirm({
      title: '批量' + verb + '用户',
      content: verb === '归档' ? '确定要归档选中的 ' + count + ' 个用户吗？归档后用户将无法登录。' : '确定要' + verb + '选中的 ' + count + ' 个用户吗？',
      onOk: async () => {
        let ok = 0;
        let failed = 0;
        for (const a of chosen) {
          try {
            if (verb === '归档') await adminApi.archiveUser(a.userId, '管理员批量归档');
            else
              await adminApi.updateUserStatus(a.userId, {
                status: verb === '启用' ? 'active' : 'disabled',
                reason: verb === '启用' ? '管理员批量启用' : '管理员批量禁用',
              });
            ok += 1;
          } catch {
            failed += 1;
          }
        }
        const text = batchResult(verb, ok, failed);
        if (failed === 0) message.success(text);
        else message.warning(text);
        setSelected([]);
        await load();
      },
    });
  };

  return { setUserStatus, archive, purge, batch };
}

export type AccountActions = ReturnType<typeof useAccountActions>;
