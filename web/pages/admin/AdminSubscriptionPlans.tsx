// "套餐管理": the plans and resource packs the recharge dialog sells, with their payment QR codes.
import { useCallback, useEffect, useState } from 'react';
import {
  App as AntApp,
  Button,
  Card,
  Col,
  Dropdown,
  Form,
  Input,
  InputNumber,
  Modal,
  Popconfirm,
  Row,
  Select,
  Space,
  Switch,
  Table,
  Tag,
  Tooltip,
  Typography,
} from 'antd';
import { DownOutlined } from '@ant-design/icons';
import { adminApi, listOf, refusalText } from './adminApi';
import { NEW_PLAN_DEFAULTS, PRICE_PATTERN, planPayload, validationText, type PlanFormValues } from './planForm';
import { parseRechargeOptions } from '../account/recharge';
import { formatPoints } from '../../shell/pointsFormat';
import type { SubscriptionPlan } from '../account/accountApi';

const TYPE_TAGS: Record<string, { label: string; color: string }> = {
  monthly: { label: '包月', color: 'blue' },
  yearly: { label: '包年', color: 'purple' },
  topup: { label: '资源包', color: 'gold' },
};

const PAY_TYPES = [
  { value: 'wechat', label: '微信支付 (Native V3)' },
  { value: 'alipay', label: '支付宝 (当面付)' },
  { value: 'both', label: '微信 + 支付宝' },
];

const BADGE_COLOURS = [
  { value: 'success', label: '成功(绿)' },
  { value: 'processing', label: '进行中(蓝)' },
  { value: 'warning', label: '警告(橙)' },
  { value: 'error', label: '错误(红)' },
  { value: 'default', label: '默认(灰)' },
];

const isPack = (t: string | undefined) => t === 'topup' || t === 'resource_pack';

export function AdminSubscriptionPlans() {
  const { message, modal } = AntApp.useApp();
  const [plans, setPlans] = useState<SubscriptionPlan[]>([]);
  const [loading, setLoading] = useState(false);
  const [editing, setEditing] = useState<SubscriptionPlan | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [qr, setQr] = useState<{ title: string; src: string } | null>(null);
  const [form] = Form.useForm<PlanFormValues>();
  const planType = Form.useWatch('planType', form);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setPlans(listOf<SubscriptionPlan>(await adminApi.listSubscriptionPlans(true)));
    } catch {
      message.error('加载套餐列表失败');
    } finally {
      setLoading(false);
    }
  }, [message]);

  useEffect(() => {
    void load();
  }, [load]);

  const openForm = (plan: SubscriptionPlan | null) => {
    setEditing(plan);
    form.resetFields();
    if (plan) {
      form.setFieldsValue({
        name: plan.name,
        code: plan.code ?? '',
        planType: plan.planType ?? 'monthly',
        payType: plan.payType ?? 'both',
        monthlyPrice: plan.monthlyPrice == null ? '' : String(plan.monthlyPrice),
        yearPrice: plan.yearPrice == null ? '' : String(plan.yearPrice),
        includedPoints: plan.includedPoints ?? 0,
        description: plan.description ?? '',
        badge: plan.badge ?? '',
        badgeColor: plan.badgeColor ?? 'default',
        sortOrder: plan.sortOrder ?? 0,
        isActive: plan.isActive !== false,
        wechatQrCode: plan.wechatQrCode ?? '',
        alipayQrCode: plan.alipayQrCode ?? '',
        rechargeOptionsText: parseRechargeOptions(plan.rechargeOptions).join(','),
        defaultRecharge: plan.defaultRecharge == null ? null : Number(plan.defaultRecharge),
        minRecharge: plan.minRecharge == null ? null : Number(plan.minRecharge),
        discountRate: plan.discountRate == null ? null : Number(plan.discountRate),
        pointsPerYuan: plan.pointsPerYuan == null ? null : Number(plan.pointsPerYuan),
      });
    } else {
      form.setFieldsValue({ ...NEW_PLAN_DEFAULTS });
    }
    setFormOpen(true);
  };

  const save = async () => {
    let values: PlanFormValues;
    try {
      values = await form.validateFields();
    } catch (info) {
      const text = validationText(info);
      if (text) message.error(text);
      return;
    }
    try {
      const body = planPayload(values, !editing);
      if (editing) await adminApi.updateSubscriptionPlan(editing.id, body);
      else await adminApi.createSubscriptionPlan(body);
      message.success(editing ? '套餐已更新' : '套餐已创建');
      setFormOpen(false);
      await load();
    } catch (error) {
      message.error(refusalText(error, '保存失败'));
    }
  };

  const setListed = async (plan: SubscriptionPlan, active: boolean) => {
    try {
      await adminApi.updateSubscriptionPlan(plan.id, { isActive: active });
      message.success(active ? '已上架' : '已下架');
      await load();
    } catch (error) {
      message.error(refusalText(error, '操作失败'));
    }
  };

  const hardDelete = async (plan: SubscriptionPlan) => {
    try {
      await adminApi.deleteSubscriptionPlan(plan.id, true);
      message.success('已物理删除');
      await load();
    } catch (error) {
      message.error(refusalText(error, '删除失败'));
    }
  };

  const seed = async (force: boolean) => {
    try {
      const a = (await adminApi.seedDefaultSubscriptionPlans(force)) ?? {};
      const c = Number(a.created) || 0;
      const s = Number(a.skipped) || 0;
      const u = Number(a.updated) || 0;
      message.success('导入完成: 新建 ' + c + ' / 跳过 ' + s + ' / 更新 ' + u + ' (共 ' + (Number(a.total) || c + s + u) + ' 个)');
      if (c > 0 || u > 0) await load();
    } catch (error) {
      message.error(refusalText(error, '导入失败'));
    }
  };

  const seedMenu = {
    items: [
      { key: 'import', label: '导入默认套餐 (跳过已存在)' },
      { key: 'force', label: '强制重置为默认 (覆盖现有)', danger: true },
    ],
    onClick: ({ key }: { key: string }) => {
      if (key === 'import') void seed(false);
      else
        modal.confirm({
          title: '强制重置为默认套餐?',
          content: '将用 PLANS 覆盖 4 个默认套餐的全部字段(name/价格/积分配额等),code 不变。已被订单引用的套餐历史不受影响。',
          okText: '确认覆盖',
          okButtonProps: { danger: true },
          onOk: () => seed(true),
        });
    },
  };

  const requiredForPlans = (text: string) => ({
    validator: (_: unknown, value: unknown) => {
      const t = form.getFieldValue('planType');
      if ((t === 'monthly' || t === 'yearly') && (value === undefined || value === null || String(value).trim() === ''))
        return Promise.reject(new Error(text));
      return Promise.resolve();
    },
  });

  const pack = isPack(planType);

  return (
    <div>
      <Card
        title={
          <Space>
            <span>套餐管理</span>
            <Tag color="blue">订阅 / 资源包 / 收款码集中管理</Tag>
          </Space>
        }
        extra={
          <Space>
            <Dropdown menu={seedMenu}>
              <Button>
                默认套餐 <DownOutlined />
              </Button>
            </Dropdown>
            <Button type="primary" onClick={() => openForm(null)}>
              新建套餐
            </Button>
          </Space>
        }
      >
        <Table<SubscriptionPlan>
          rowKey="id"
          size="middle"
          loading={loading}
          dataSource={plans}
          locale={{ emptyText: '无套餐' }}
          pagination={{ pageSize: 20 }}
          scroll={{ x: true }}
          columns={[
            { title: 'ID', dataIndex: 'id', width: 60 },
            {
              title: '套餐',
              key: 'plan',
              render: (_: unknown, p) => (
                <div>
                  <div>{p.name}</div>
                  <Typography.Text type="secondary" code>
                    {p.code}
                  </Typography.Text>
                </div>
              ),
            },
            {
              title: '类型',
              dataIndex: 'planType',
              render: (t: string) => {
                const tag = TYPE_TAGS[isPack(t) ? 'topup' : t] ?? { label: t, color: 'default' };
                return <Tag color={tag.color}>{tag.label}</Tag>;
              },
            },
            {
              title: '价格',
              key: 'price',
              render: (_: unknown, p) => (isPack(p.planType) ? '默认 ¥' + (p.defaultRecharge ?? '-') : '¥ ' + (p.monthlyPrice ?? '0')),
            },
            {
              title: '赠送额度',
              key: 'points',
              render: (_: unknown, p) => (isPack(p.planType) ? '1元=' + (p.pointsPerYuan ?? '-') + '珀币' : formatPoints(p.includedPoints)),
            },
            {
              title: '收款二维码',
              key: 'qr',
              render: (_: unknown, p) =>
                !p.wechatQrCode && !p.alipayQrCode ? (
                  <Typography.Text type="secondary">均未配置</Typography.Text>
                ) : (
                  <Space size={4}>
                    {p.wechatQrCode && (
                      <Button size="small" onClick={() => setQr({ title: '微信收款二维码', src: p.wechatQrCode! })}>
                        微信
                      </Button>
                    )}
                    {p.alipayQrCode && (
                      <Button size="small" onClick={() => setQr({ title: '支付宝收款二维码', src: p.alipayQrCode! })}>
                        支付宝
                      </Button>
                    )}
                  </Space>
                ),
            },
            { title: '排序', dataIndex: 'sortOrder' },
            {
              title: '上架',
              dataIndex: 'isActive',
              render: (v: boolean) => <Tag color={v !== false ? 'green' : 'default'}>{v !== false ? '上架' : '下架'}</Tag>,
            },
            {
              title: '操作',
              key: 'actions',
              render: (_: unknown, p) => {
                const listed = p.isActive !== false;
                return (
                  <Space size={4}>
                    <Button size="small" onClick={() => openForm(p)}>
                      编辑
                    </Button>
                    <Popconfirm
                      title={(listed ? '下架套餐 [' : '上架套餐 [') + p.name + ']?'}
                      onConfirm={() => void setListed(p, !listed)}
                    >
                      <Button size="small">{listed ? '下架' : '上架'}</Button>
                    </Popconfirm>
                    <Popconfirm
                      title={'物理删除 [' + p.name + '] 将从数据库中彻底移除。'}
                      description="已被订单引用的套餐无法删除。"
                      okText="强制删除"
                      okButtonProps={{ danger: true }}
                      onConfirm={() => void hardDelete(p)}
                    >
                      <Tooltip title="已被订单引用时无法删除">
                        <Button size="small" danger>
                          物理删除
                        </Button>
                      </Tooltip>
                    </Popconfirm>
                  </Space>
                );
              },
            },
          ]}
        />
      </Card>

      <Modal open={qr != null} title={qr?.title} footer={null} onCancel={() => setQr(null)}>
        {qr && <img src={qr.src} alt={qr.title} style={{ maxWidth: 320, width: '100%', display: 'block', margin: '0 auto' }} />}
      </Modal>

      <Modal
        open={formOpen}
        width={760}
        title={editing ? '编辑套餐 [' + editing.name + ']' : '新建套餐'}
        onCancel={() => setFormOpen(false)}
        onOk={() => void save()}
        forceRender
      >
        <Form form={form} layout="vertical">
          <Row gutter={12}>
            <Col span={12}>
              <Form.Item label="套餐名称" name="name" rules={[{ required: true, whitespace: true, message: '请输入套餐名称' }]}>
                <Input />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item
                label="套餐代码 (留空自动从名称派生)"
                name="code"
                rules={[{ pattern: /^[a-z0-9_-]*$/, message: '仅限小写字母/数字/_/-' }]}
              >
                <Input disabled={Boolean(editing)} />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="类型" name="planType">
                <Select
                  options={[
                    { value: 'monthly', label: '包月' },
                    { value: 'yearly', label: '包年' },
                    { value: 'topup', label: '资源包' },
                  ]}
                  onChange={() => void form.validateFields(['monthlyPrice', 'yearPrice', 'includedPoints']).catch(() => undefined)}
                />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="支付方式" name="payType">
                <Select options={PAY_TYPES} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item
                label="月付价格(元)"
                name="monthlyPrice"
                dependencies={['planType']}
                extra={pack ? '资源包无月付概念,留空即可' : undefined}
                rules={[requiredForPlans('monthly/yearly 套餐必须填月付价格'), { pattern: PRICE_PATTERN, message: '格式:数字(可带 2 位小数)' }]}
              >
                <Input disabled={pack} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item
                label="年付价格(元,yearly 时必填)"
                name="yearPrice"
                dependencies={['planType']}
                rules={[
                  {
                    validator: (_, value) =>
                      form.getFieldValue('planType') === 'yearly' && !String(value ?? '').trim()
                        ? Promise.reject(new Error('yearly 套餐必须填年付价格'))
                        : Promise.resolve(),
                  },
                  { pattern: PRICE_PATTERN, message: '格式:数字(可带 2 位小数)' },
                ]}
              >
                <Input disabled={pack} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item
                label="月付赠送珀币"
                name="includedPoints"
                dependencies={['planType']}
                extra={pack ? '资源包按 充值金额 × 兑换率 计算,无需填' : '月度额度基准(包年 = 该值 × 12)'}
                rules={[
                  {
                    validator: (_, value) => {
                      const t = form.getFieldValue('planType');
                      return (t === 'monthly' || t === 'yearly') && !(Number(value) > 0)
                        ? Promise.reject(new Error('monthly/yearly 套餐赠送珀币必须 > 0'))
                        : Promise.resolve();
                    },
                  },
                ]}
              >
                <InputNumber min={0} precision={0} disabled={pack} style={{ width: '100%' }} />
              </Form.Item>
            </Col>
          </Row>
          {pack && (
            <Card size="small" title="资源包配置(仅资源包套餐)" style={{ marginBottom: 12 }}>
              <Row gutter={12}>
                <Col span={24}>
                  <Form.Item
                    label="金额快速选项(逗号分隔)"
                    name="rechargeOptionsText"
                    rules={[
                      {
                        validator: (_, value) =>
                          parseRechargeOptions(String(value ?? '')).length > 0 ? Promise.resolve() : Promise.reject(new Error('格式: 100,200,500')),
                      },
                    ]}
                  >
                    <Input placeholder="100,200,500" />
                  </Form.Item>
                </Col>
                <Col span={6}>
                  <Form.Item label="默认金额" name="defaultRecharge" rules={[{ required: true, message: '请输入默认金额' }]}>
                    <InputNumber min={1} style={{ width: '100%' }} />
                  </Form.Item>
                </Col>
                <Col span={6}>
                  <Form.Item label="最低金额" name="minRecharge" rules={[{ required: true, message: '请输入最低金额' }]}>
                    <InputNumber min={1} style={{ width: '100%' }} />
                  </Form.Item>
                </Col>
                <Col span={6}>
                  <Form.Item label="优惠率(0.01=99折)" name="discountRate">
                    <InputNumber min={0} max={1} step={0.01} style={{ width: '100%' }} />
                  </Form.Item>
                </Col>
                <Col span={6}>
                  <Form.Item label="珀币兑换(1元=N珀币)" name="pointsPerYuan">
                    <InputNumber min={1} max={10000} style={{ width: '100%' }} />
                  </Form.Item>
                </Col>
              </Row>
            </Card>
          )}
          <Row gutter={12}>
            <Col span={24}>
              <Form.Item label="描述" name="description">
                <Input.TextArea rows={2} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item label="角标" name="badge" rules={[{ max: 20, message: '角标最多20个字符' }]}>
                <Input maxLength={20} />
              </Form.Item>
            </Col>
            <Col span={8}>
              <Form.Item label="角标颜色" name="badgeColor">
                <Select options={BADGE_COLOURS} />
              </Form.Item>
            </Col>
            <Col span={4}>
              <Form.Item label="排序" name="sortOrder">
                <InputNumber style={{ width: '100%' }} />
              </Form.Item>
            </Col>
            <Col span={4}>
              <Form.Item label="上架" name="isActive" valuePropName="checked">
                <Switch />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="微信收款二维码" name="wechatQrCode">
                <Input placeholder="图片地址或 data URL" />
              </Form.Item>
            </Col>
            <Col span={12}>
              <Form.Item label="支付宝收款二维码" name="alipayQrCode">
                <Input placeholder="图片地址或 data URL" />
              </Form.Item>
            </Col>
          </Row>
        </Form>
      </Modal>
    </div>
  );
}

export default AdminSubscriptionPlans;
