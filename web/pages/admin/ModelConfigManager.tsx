// "模型配置中心": the service's model records, edited in place (saved together) or through the
// model form, with tests, copies, examples, one-click configuration and default import.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { App as AntApp, Badge, Button, Card, Input, InputNumber, Popconfirm, Select, Space, Switch, Table, Tabs, Tag, Typography } from 'antd';
import { getModelIcon } from '../../services/models/ModelSelect';
import { adminApi, listOf, refusalText } from './adminApi';
import { ModelForm } from './modelConfig/ModelForm';
import { AutoConfigureDialog, ExamplesDialog, ModelDetailDialog, TestResultDialog } from './modelConfig/ModelDialogs';
import {
  FAMILIES,
  ICON_CHOICES,
  NEW_MODEL_DEFAULTS,
  TABLE_CAPABILITIES,
  VISIBILITY_MODES,
  capabilityList,
  copyOf,
  editValue,
  familyRows,
  formValuesOf,
  kindOf,
  readModelCache,
  recordEdit,
  savePending,
  shownName,
  writeModelCache,
  type ModelRow,
  type Pending,
} from './modelConfig/modelRecords';

interface FormState {
  editing: ModelRow | null;
  initial: Record<string, any>;
}

export function ModelConfigManager() {
  const { message } = AntApp.useApp();
  const [rows, setRows] = useState<ModelRow[]>([]);
  const [pending, setPending] = useState<Pending>({});
  const [providers, setProviders] = useState<string[]>([]);
  const [paramTypes, setParamTypes] = useState<Array<{ value: string; label: string }>>([]);
  const [modelTypes, setModelTypes] = useState<Array<{ value: string; label: string }>>([]);
  const [groups, setGroups] = useState<Array<{ value: string; label: string }>>([]);
  const [formState, setFormState] = useState<FormState | null>(null);
  const [testResult, setTestResult] = useState<Record<string, any> | null>(null);
  const [examples, setExamples] = useState<any[] | null>(null);
  const [autoOpen, setAutoOpen] = useState(false);
  const [detail, setDetail] = useState<ModelRow | null>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);

  const loadGroups = useCallback(async () => {
    try {
      const a = await adminApi.getKeyGroups();
      setGroups(listOf(a, 'groups').map((g: any) => ({ value: g.name, label: `${g.name} (${g.key_count ?? 0}个Key)` })));
    } catch {
      /* the group choice keeps what it shows */
    }
  }, []);

  const load = useCallback(async () => {
    setLoading(true);
    let seed: string[] = [];
    try {
      seed = listOf(await adminApi.getProviders(), 'providers').map((p: any) => p.label ?? p.value).filter(Boolean);
    } catch {
      seed = [];
    }
    try {
      const items = listOf<ModelRow>(await adminApi.getModels({ include_sensitive: true }));
      setRows(items);
      writeModelCache(items);
      setProviders([...new Set([...seed, ...items.map((m) => m.provider).filter(Boolean)])]);
    } catch (e) {
      setRows(readModelCache());
      setProviders(seed);
      message.error(`加载模型列表失败: ${refusalText(e, '未知错误')}`);
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
    void loadGroups();
    adminApi.getParamTypes().then((a) => setParamTypes(listOf(a, 'types'))).catch(() => undefined);
    adminApi.getModelTypes().then((a) => setModelTypes(listOf(a, 'types'))).catch(() => undefined);
  }, [load, loadGroups]);

  const edit = (row: ModelRow, field: string, value: unknown) => {
    const stored = editValue(field, value);
    setPending((prev) => recordEdit(prev, row.id, field, value));
    setRows((prev) => {
      const merged = prev.map((r) => (r.id === row.id ? { ...r, [field]: stored } : r));
      writeModelCache(merged);
      return merged;
    });
  };

  const saveAll = async () => {
    const count = Object.keys(pending).length;
    if (!count) {
      message.info('没有待保存修改');
      return;
    }
    setSaving(true);
    try {
      const outcome = await savePending(rows, pending, (id, fields) => adminApi.updateModel(id, fields));
      setRows(outcome.rows);
      writeModelCache(outcome.rows);
      setPending(outcome.pending);
      if (outcome.failed === 0) message.success(`已保存 ${outcome.saved} 个模型的修改`);
      else message.error(`保存失败 ${outcome.failed} 个模型，请检查后重试`);
    } catch (e) {
      message.error(`保存失败: ${refusalText(e, '未知错误')}`);
    } finally {
      setSaving(false);
    }
  };

  const remove = async (m: ModelRow) => {
    try {
      await adminApi.deleteModel(m.id);
      message.success('删除成功');
      void load();
    } catch (e) {
      message.error(`删除失败: ${refusalText(e, '未知错误')}`);
    }
  };

  const test = async (m: ModelRow) => {
    try {
      const a = await adminApi.testModelConnectivity(m.id, { prompt: '一间修车铺' });
      setTestResult(a ?? {});
      if (a?.success) {
        message.success(`测试通过！耗时 ${a.elapsed_seconds ?? 0}秒`);
        void load();
      } else message.error(`测试失败: ${a?.error || '未知错误'}`);
    } catch (e) {
      message.error(`测试出错: ${refusalText(e, '未知错误')}`);
    }
  };

  const importDefaults = async () => {
    try {
      const a = await adminApi.seedModels();
      message.success(`导入完成：新增 ${a?.created ?? 0} 个，跳过 ${a?.skipped ?? 0} 个`);
      void load();
    } catch (e) {
      message.error(`导入失败: ${refusalText(e, '未知错误')}`);
    }
  };

  const showExamples = async () => {
    try {
      setExamples(listOf(await adminApi.getPresetExamples()));
    } catch {
      message.error('加载案例失败');
    }
  };

  const openNew = (values: Record<string, any> = {}) => setFormState({ editing: null, initial: formValuesOf({ ...NEW_MODEL_DEFAULTS, ...values }) });

  const columns = useMemo(
    () => [
      { title: 'ID', dataIndex: 'id', width: 60 },
      {
        title: '模型',
        key: 'model',
        render: (_: unknown, m: ModelRow) => (
          <Space>
            {getModelIcon(m.model_name, m.icon_type)}
            <div>
              <div>{shownName(m)}</div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>{m.model_name}</Typography.Text>
            </div>
          </Space>
        ),
      },
      { title: '用户显示名称', key: 'alias', render: (_: unknown, m: ModelRow) => <Input size="small" placeholder="用户可见别名" value={m.alias ?? ''} onChange={(e) => edit(m, 'alias', e.target.value)} aria-label={`用户显示名称 ${m.id}`} /> },
      { title: '图标', key: 'icon', render: (_: unknown, m: ModelRow) => <Select size="small" style={{ width: 120 }} value={m.icon_type ?? 'none'} onChange={(v) => edit(m, 'icon_type', v)} options={ICON_CHOICES.map(([v, l]) => ({ value: v, label: l }))} /> },
      { title: '品牌名称', key: 'brand', render: (_: unknown, m: ModelRow) => <Input size="small" placeholder="品牌别名" value={m.brand_alias ?? ''} onChange={(e) => edit(m, 'brand_alias', e.target.value)} /> },
      { title: '供应商', key: 'provider', render: (_: unknown, m: ModelRow) => <Select size="small" showSearch style={{ width: 120 }} value={m.provider} onChange={(v) => edit(m, 'provider', v)} options={providers.map((p) => ({ value: p, label: p }))} /> },
      { title: '类型', key: 'type', render: (_: unknown, m: ModelRow) => <Tag color={kindOf(m.model_type).color}>{kindOf(m.model_type).label}</Tag> },
      {
        title: '分组 / Key组',
        key: 'group',
        render: (_: unknown, m: ModelRow) => (
          <Select
            size="small"
            mode="tags"
            allowClear
            style={{ width: 140 }}
            value={m.group_key ? [m.group_key] : []}
            onDropdownVisibleChange={(o) => o && void loadGroups()}
            onChange={(v: string[]) => edit(m, 'group_key', v.length ? v : undefined)}
            options={groups}
          />
        ),
      },
      { title: '状态', key: 'verified', render: (_: unknown, m: ModelRow) => <Switch size="small" checked={!!m.is_verified} checkedChildren="已验证" unCheckedChildren="未验证" onChange={(v) => edit(m, 'is_verified', v)} /> },
      { title: '序号', key: 'sort', render: (_: unknown, m: ModelRow) => <InputNumber size="small" min={0} value={m.sort_order} onChange={(v) => edit(m, 'sort_order', v)} style={{ width: 70 }} /> },
      { title: '可见性', key: 'vis', render: (_: unknown, m: ModelRow) => <Select size="small" style={{ width: 100 }} value={m.visibility_mode || 'public'} onChange={(v) => edit(m, 'visibility_mode', v)} options={VISIBILITY_MODES.map((v) => ({ value: v, label: v }))} /> },
      { title: '启用', key: 'active', render: (_: unknown, m: ModelRow) => <Switch size="small" checked={m.is_active !== false} checkedChildren="启用" unCheckedChildren="禁用" onChange={(v) => edit(m, 'is_active', v)} /> },
      { title: '默认', key: 'default', render: (_: unknown, m: ModelRow) => (m.is_default ? <Tag color="gold">默认</Tag> : null) },
      {
        title: '能力',
        key: 'caps',
        render: (_: unknown, m: ModelRow) => (
          <Select size="small" mode="tags" style={{ minWidth: 160 }} value={capabilityList(m.capabilities)} onChange={(v) => edit(m, 'capabilities', v)} options={TABLE_CAPABILITIES.map(([v, l]) => ({ value: v, label: l }))} />
        ),
      },
      {
        title: '操作',
        key: 'ops',
        render: (_: unknown, m: ModelRow) => (
          <Space size={0} wrap>
            <Button type="link" size="small" onClick={() => setDetail(m)}>查看详情</Button>
            <Button type="link" size="small" onClick={() => setFormState({ editing: m, initial: formValuesOf(m) })}>编辑</Button>
            <Button type="link" size="small" onClick={() => openNew(copyOf(m))}>复制配置</Button>
            <Button type="link" size="small" onClick={() => void test(m)}>连通测试</Button>
            <Popconfirm title="确认删除" description={`删除模型「${shownName(m)}」？`} onConfirm={() => void remove(m)}>
              <Button type="link" size="small" danger>删除</Button>
            </Popconfirm>
          </Space>
        ),
      },
    ],
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [pending, rows, providers, groups],
  );

  const tab = (active: boolean) => {
    const list = rows.filter((m) => (m.is_active !== false) === active);
    return (
      <Space direction="vertical" style={{ width: '100%' }}>
        {FAMILIES.map((f) => {
          const data = familyRows(list, f.types);
          return (
            <Card key={f.key} title={<Space>{f.title}<Badge count={data.length} showZero color="#1677ff" /></Space>} size="small">
              <Table<ModelRow>
                rowKey={(m) => String(m.id)}
                size="small"
                loading={loading}
                dataSource={data}
                columns={columns}
                scroll={{ x: 'max-content' }}
                pagination={data.length > 10 ? { pageSize: 10 } : false}
                onRow={(m) => (m.visibility_mode === 'private' ? { style: { background: '#fff7e6' } } : {})}
              />
            </Card>
          );
        })}
      </Space>
    );
  };

  const pendingCount = Object.keys(pending).length;
  const activeCount = rows.filter((m) => m.is_active !== false).length;

  return (
    <div style={{ padding: 24 }}>
      <Space style={{ width: '100%', justifyContent: 'space-between' }} align="start">
        <div>
          <Typography.Title level={3}>模型配置中心</Typography.Title>
          <Typography.Paragraph type="secondary">可交互式配置 AI 模型，支持绘图/视频/语言/音频四大类型</Typography.Paragraph>
        </div>
        <Space wrap>
          <Button type="primary" disabled={pendingCount === 0} loading={saving} onClick={() => void saveAll()}>
            保存全部修改{pendingCount ? ` (${pendingCount})` : ''}
          </Button>
          <Button onClick={() => void showExamples()}>案例参考</Button>
          <Button onClick={() => setAutoOpen(true)}>自动配置</Button>
          <Button onClick={() => void importDefaults()}>导入默认配置</Button>
          <Button onClick={() => openNew()}>新增模型</Button>
        </Space>
      </Space>
      <Tabs
        items={[
          { key: 'on', label: `启用模型 (${activeCount})`, children: tab(true) },
          { key: 'off', label: `停用模型 (${rows.length - activeCount})`, children: tab(false) },
        ]}
      />
      <ModelForm
        open={!!formState}
        editing={formState?.editing ?? null}
        initial={formState?.initial ?? {}}
        providers={providers}
        paramTypes={paramTypes}
        modelTypes={modelTypes.length ? modelTypes : [{ value: 'drawing', label: '绘图' }, { value: 'video', label: '视频' }, { value: 'language', label: '语言' }, { value: 'audio', label: '音频' }]}
        keyGroups={groups}
        onClose={() => setFormState(null)}
        onSaved={() => void load()}
      />
      <TestResultDialog result={testResult} onClose={() => setTestResult(null)} />
      <ExamplesDialog items={examples} onClose={() => setExamples(null)} />
      <AutoConfigureDialog
        open={autoOpen}
        onClose={() => setAutoOpen(false)}
        onApply={(values) => {
          setAutoOpen(false);
          openNew(values);
        }}
      />
      <ModelDetailDialog model={detail} onClose={() => setDetail(null)} />
    </div>
  );
}

export default ModelConfigManager;
