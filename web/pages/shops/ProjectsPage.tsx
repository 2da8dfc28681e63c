// "我的店铺": pick the shop to work in, create new shops, add existing shop folders,
// edit and remove entries.
import { Suspense, useCallback, useEffect, useState, type ComponentType } from 'react';
import { useNavigate } from 'react-router-dom';
import { Alert, Button, Card, Col, Empty, Form, Input, Modal, Row, Space, Spin, Tag, Tooltip, Typography, message } from 'antd';
import type { SelectProps } from 'antd/es/select';
import { DeleteOutlined, EditOutlined, FolderOpenOutlined } from '@ant-design/icons';
import dayjs from 'dayjs';
import { isDesktopShell } from '../../shell/host';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import {
  PLATFORM_OPTIONS,
  buildShopRootPath,
  getPresetCategories,
  importLocalProject,
  listLocalProjects,
  platformLabel,
  removeLocalProject,
  updateLocalProject,
  type CategoryOption,
  type Project,
} from './localProjects';
import { createShop, detectShopMeta, enterShop } from './shopActions';
import type { DetectedMeta } from './localProjects';
import { rejectionText } from '../../services/rejectionText';
import { deferredComponent } from '../../shell/deferred';

// Only the dialogs choose from lists: the list picker is not part of the shop list's first frame.
// A plain box stands in for the moment before its code is there.
const DeferredSelect = deferredComponent(() => import('antd/es/select').then((m) => m.default as ComponentType<SelectProps>));

function Select(props: SelectProps) {
  return (
    <Suspense fallback={<Input disabled placeholder={typeof props.placeholder === 'string' ? props.placeholder : undefined} />}>
      <DeferredSelect {...props} />
    </Suspense>
  );
}

const { Title, Text, Paragraph } = Typography;

const categoryFilter = (input: string, option?: { label?: unknown }) =>
  String(option?.label ?? '')
    .toLowerCase()
    .includes(input.toLowerCase());

interface CreateValues {
  name: string;
  folder: string;
  description?: string;
  platform: string;
  category?: string;
}

interface EditValues {
  name: string;
  description?: string;
  platform?: string;
  category?: string;
  rootPath?: string;
}

const emptyToAbsent = (v: string | undefined | null) => (v === undefined || v === null || v === '' ? undefined : v);

export default function ProjectsPage() {
  const navigate = useNavigate();
  const [messageApi, messageHolder] = message.useMessage();
  const [modal, modalHolder] = Modal.useModal();
  const [projects, setProjects] = useState<Project[]>([]);
  const [loading, setLoading] = useState(false);
  const [categories, setCategories] = useState<CategoryOption[]>([]);

  const [createOpen, setCreateOpen] = useState(false);
  const [loadOpen, setLoadOpen] = useState(false);
  const [editing, setEditing] = useState<Project | null>(null);
  const [detected, setDetected] = useState<DetectedMeta | null | undefined>(undefined);
  const [submitting, setSubmitting] = useState(false);

  const [createForm] = Form.useForm<CreateValues>();
  const [loadForm] = Form.useForm<{ rootPath: string }>();
  const [editForm] = Form.useForm<EditValues>();
  const folder = Form.useWatch('folder', createForm);
  const shopName = Form.useWatch('name', createForm);
  const category = Form.useWatch('category', createForm);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      setProjects(await listLocalProjects());
    } catch {
      messageApi.error('加载店铺失败');
    } finally {
      setLoading(false);
    }
  }, [messageApi]);

  useEffect(() => {
    void reload();
    void getPresetCategories().then(setCategories);
  }, [reload]);

  // ---- new shop
  const pickCreateFolder = async () => {
    const picked = await ProjectFolderService.selectProjectFolder();
    if (picked) createForm.setFieldValue('folder', picked);
  };

  const closeCreate = () => {
    setCreateOpen(false);
    createForm.resetFields();
  };

  const handleCreate = async (values: CreateValues) => {
    if (!values.folder || !values.folder.trim()) {
      messageApi.warning('请先选择或输入店铺存储目录');
      return;
    }
    setSubmitting(true);
    try {
      const result = await createShop(values);
      if (!result.ok) {
        messageApi.error(result.message);
        return;
      }
      messageApi.success('店铺创建成功！');
      closeCreate();
      await reload();
    } finally {
      setSubmitting(false);
    }
  };

  // ---- existing shop
  const handleSelectLoadFolder = async () => {
    const picked = await ProjectFolderService.selectProjectFolder();
    if (!picked) return;
    loadForm.setFieldValue('rootPath', picked);
    setDetected(undefined);
    if (isDesktopShell()) setDetected(await detectShopMeta(picked));
  };

  const closeLoad = () => {
    setLoadOpen(false);
    loadForm.resetFields();
    setDetected(undefined);
  };

  const handleLoad = async ({ rootPath }: { rootPath: string }) => {
    if (!rootPath || !rootPath.trim()) {
      messageApi.warning('请选择或输入店铺根目录的完整路径');
      return;
    }
    try {
      await importLocalProject(rootPath);
      messageApi.success('店铺加载成功！');
      closeLoad();
      await reload();
    } catch (error) {
      messageApi.error(rejectionText(error, '加载失败'));
    }
  };

  // ---- edit and remove
  const openEdit = (p: Project) => {
    setEditing(p);
    editForm.setFieldsValue({ name: p.name, description: p.description, platform: p.platform, category: p.category || undefined, rootPath: p.rootPath });
  };

  const handleEdit = async (values: EditValues) => {
    if (!editing) return;
    try {
      await updateLocalProject(editing.id, {
        name: values.name,
        description: emptyToAbsent(values.description),
        platform: emptyToAbsent(values.platform),
        category: emptyToAbsent(values.category),
        rootPath: emptyToAbsent(values.rootPath),
      });
      messageApi.success('店铺信息已更新');
      setEditing(null);
      await reload();
    } catch (error) {
      messageApi.error(rejectionText(error, '更新失败'));
    }
  };

  const confirmRemove = (p: Project) => {
    modal.confirm({
      title: '移除店铺',
      content: '确定要将「' + p.name + '」从管理列表中移除吗？实际文件不会被删除，可随时重新添加。',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          await removeLocalProject(p.id);
          messageApi.success('已移除');
          await reload();
        } catch {
          messageApi.error('移除失败');
        }
      },
    });
  };

  const handleEnter = async (p: Project) => {
    const result = await enterShop(p);
    if (!result.ok) {
      if (result.message) messageApi.error(result.message);
      return;
    }
    navigate('/home');
  };

  const previewPath = folder && shopName ? buildShopRootPath(folder, shopName, category || undefined) : '';

  return (
    <div style={{ padding: 24 }}>
      {messageHolder}
      {modalHolder}
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', marginBottom: 16 }}>
        <Title level={3} style={{ margin: 0 }}>
          我的店铺
        </Title>
        <Space>
          <Button onClick={() => setLoadOpen(true)}>加载店铺</Button>
          <Button type="primary" onClick={() => setCreateOpen(true)}>
            新建店铺
          </Button>
        </Space>
      </div>

      {loading ? (
        <div style={{ textAlign: 'center', padding: 48 }}>
          <Spin />
        </div>
      ) : projects.length === 0 ? (
        <Empty description="还没有店铺，点击右上角新建店铺开始吧！" />
      ) : (
        <Row gutter={[16, 16]}>
          {projects.map((p) => (
            <Col span={8} key={p.id}>
              <Card
                title={p.name}
                style={{ minHeight: 260, display: 'flex', flexDirection: 'column' }}
                styles={{ body: { flex: 1, display: 'flex', flexDirection: 'column' } }}
                extra={
                  <Space size={4}>
                    <Tooltip title="编辑">
                      <Button type="text" size="small" aria-label="编辑店铺" icon={<EditOutlined />} onClick={() => openEdit(p)} />
                    </Tooltip>
                    <Tooltip title="移除">
                      <Button type="text" size="small" danger aria-label="移除店铺" icon={<DeleteOutlined />} onClick={() => confirmRemove(p)} />
                    </Tooltip>
                  </Space>
                }
              >
                {p.description ? <Paragraph type="secondary">{p.description}</Paragraph> : null}
                {p.rootPath ? (
                  <Paragraph style={{ fontSize: 12, color: '#389e0d', wordBreak: 'break-all' }}>{'📁 ' + p.rootPath}</Paragraph>
                ) : null}
                <Space size={[4, 4]} wrap style={{ marginBottom: 8 }}>
                  <Tag color="blue">{platformLabel(p.platform)}</Tag>
                  {p.category ? <Tag>{p.category}</Tag> : null}
                </Space>
                <Text type="secondary" style={{ fontSize: 12 }}>
                  {'创建于 ' + (p.createdAt ? dayjs(p.createdAt).format('YYYY-MM-DD') : '')}
                </Text>
                <div style={{ marginTop: 'auto', paddingTop: 12 }}>
                  <Button type="primary" block onClick={() => void handleEnter(p)}>
                    进入店铺
                  </Button>
                </div>
              </Card>
            </Col>
          ))}
        </Row>
      )}

      <Modal
        title="新建店铺"
        open={createOpen}
        onCancel={closeCreate}
        destroyOnClose
        footer={[
          <Button key="cancel" onClick={closeCreate}>
            取消
          </Button>,
          <Button key="ok" type="primary" loading={submitting} onClick={() => createForm.submit()}>
            创建
          </Button>,
        ]}
      >
        <Form form={createForm} layout="vertical" initialValues={{ platform: 'taobao' }} onFinish={handleCreate} preserve={false}>
          <Form.Item name="name" label="店铺名称" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：苹果 iPhone 15 主图" />
          </Form.Item>
          <Form.Item label="店铺存放目录" required extra="店铺将创建在该目录下的「店铺名称_分类」子文件夹中">
            <Space.Compact style={{ width: '100%' }}>
              <Form.Item name="folder" noStyle rules={[{ required: true, message: '请选择店铺存储目录' }]}>
                <Input placeholder="点击「选择」或手工输入店铺存放目录的完整路径" />
              </Form.Item>
              <Button icon={<FolderOpenOutlined />} onClick={() => void pickCreateFolder()}>
                选择
              </Button>
            </Space.Compact>
          </Form.Item>
          {previewPath ? (
            <Paragraph style={{ marginTop: 8, wordBreak: 'break-all' }} data-testid="shop-path-preview">
              {'📁 实际店铺路径：' + previewPath}
            </Paragraph>
          ) : null}
          <Form.Item name="description" label="店铺描述">
            <Input.TextArea rows={3} placeholder="简单描述这个项目..." />
          </Form.Item>
          <Form.Item name="platform" label="目标平台" rules={[{ required: true, message: '请选择目标平台' }]}>
            <Select placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} />
          </Form.Item>
          <Form.Item name="category" label="商品分类">
            <Select placeholder="请选择商品分类" options={categories} showSearch allowClear filterOption={categoryFilter} />
          </Form.Item>
        </Form>
      </Modal>

      <Modal
        title="加载现存店铺"
        open={loadOpen}
        onCancel={closeLoad}
        destroyOnClose
        footer={[
          <Button key="cancel" onClick={closeLoad}>
            取消
          </Button>,
          <Button key="ok" type="primary" onClick={() => loadForm.submit()}>
            加载
          </Button>,
        ]}
      >
        <Form form={loadForm} layout="vertical" onFinish={handleLoad} preserve={false}>
          <Form.Item label="店铺根目录" required extra="请选择已存在的琥珀湾店铺根目录（包含 userData/projectMeta.json）">
            <Space.Compact style={{ width: '100%' }}>
              <Form.Item name="rootPath" noStyle rules={[{ required: true, message: '请选择店铺根目录的完整路径' }]}>
                <Input placeholder="点击「选择」或手工输入店铺根目录的完整路径" />
              </Form.Item>
              <Button icon={<FolderOpenOutlined />} onClick={() => void handleSelectLoadFolder()}>
                选择
              </Button>
            </Space.Compact>
          </Form.Item>
        </Form>
        {detected ? (
          <div style={{ background: '#f6ffed', border: '1px solid #b7eb8f', borderRadius: 6, padding: 12, marginTop: 24 }}>
            <div style={{ fontWeight: 600, marginBottom: 4 }}>📂 检测到店铺元数据</div>
            <div>{'名称：' + detected.name}</div>
            <div>{'平台：' + platformLabel(detected.platform)}</div>
            {detected.category ? <div>{'分类：' + detected.category}</div> : null}
            <div>{'版本：' + detected.version}</div>
          </div>
        ) : detected === null ? (
          <Alert style={{ marginTop: 24 }} type="warning" showIcon message="未在该目录下找到有效的 projectMeta.json，请确认选择的是琥珀湾店铺根目录" />
        ) : null}
      </Modal>

      <Modal
        title={'编辑店铺 - ' + (editing?.name ?? '')}
        open={!!editing}
        onCancel={() => setEditing(null)}
        destroyOnClose
        footer={[
          <Button key="cancel" onClick={() => setEditing(null)}>
            取消
          </Button>,
          <Button key="ok" type="primary" onClick={() => editForm.submit()}>
            保存
          </Button>,
        ]}
      >
        <Form form={editForm} layout="vertical" onFinish={handleEdit} preserve={false}>
          <Form.Item name="name" label="店铺名称" rules={[{ required: true, message: '请输入店铺名称' }]}>
            <Input placeholder="例如：元界之门" />
          </Form.Item>
          <Form.Item name="description" label="描述">
            <Input.TextArea rows={2} placeholder="店铺描述..." />
          </Form.Item>
          <Form.Item name="platform" label="目标平台">
            <Select placeholder="请选择目标平台" options={[...PLATFORM_OPTIONS]} allowClear />
          </Form.Item>
          <Form.Item name="category" label="商品分类">
            <Select placeholder="请选择商品分类" options={categories} showSearch allowClear filterOption={categoryFilter} />
          </Form.Item>
          <Form.Item name="rootPath" label="店铺根目录" extra="修改路径不会移动文件，仅更新数据库记录">
            <Input placeholder="店铺根目录的完整路径" />
          </Form.Item>
        </Form>
      </Modal>
    </div>
  );
}

export { ProjectsPage };
