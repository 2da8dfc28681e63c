// The shop list's dialogs: new shop, existing shop folder, edit. None is on screen when the list
// first paints, so their forms load in a chunk of their own (see the page).
import { useEffect, useState } from 'react';
import { Alert, Button, Form, Input, Modal, Select, Space, Typography } from 'antd';
import type { MessageInstance } from 'antd/es/message/interface';
import { FolderOpenOutlined } from '@ant-design/icons';
import { isDesktopShell } from '../../shell/host';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import {
  PLATFORM_OPTIONS,
  buildShopRootPath,
  importLocalProject,
  platformLabel,
  updateLocalProject,
  type CategoryOption,
  type DetectedMeta,
  type Project,
} from './localProjects';
import { createShop, detectShopMeta } from './shopActions';
import { rejectionText } from '../../services/rejectionText';

const { Paragraph } = Typography;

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

interface DialogProps {
  open: boolean;
  onClose: () => void;
  /** The list changed: the page reloads it. */
  onDone: () => Promise<void>;
  messageApi: MessageInstance;
}

export function CreateShopDialog({ open, onClose, onDone, messageApi, categories }: DialogProps & { categories: CategoryOption[] }) {
  const [form] = Form.useForm<CreateValues>();
  const [submitting, setSubmitting] = useState(false);
  const folder = Form.useWatch('folder', form);
  const shopName = Form.useWatch('name', form);
  const category = Form.useWatch('category', form);

  const pickFolder = async () => {
    const picked = await ProjectFolderService.selectProjectFolder();
    if (picked) form.setFieldValue('folder', picked);
  };

  const close = () => {
    onClose();
    form.resetFields();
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
      close();
      await onDone();
    } finally {
      setSubmitting(false);
    }
  };

  const previewPath = folder && shopName ? buildShopRootPath(folder, shopName, category || undefined) : '';

  return (
    <Modal
      title="新建店铺"
      open={open}
      onCancel={close}
      destroyOnClose
      footer={[
        <Button key="cancel" onClick={close}>
          取消
        </Button>,
        <Button key="ok" type="primary" loading={submitting} onClick={() => form.submit()}>
          创建
        </Button>,
      ]}
    >
      <Form form={form} layout="vertical" initialValues={{ platform: 'taobao' }} onFinish={handleCreate} preserve={false}>
        <Form.Item name="name" label="店铺名称" rules={[{ required: true, message: '请输入店铺名称' }]}>
          <Input placeholder="例如：苹果 iPhone 15 主图" />
        </Form.Item>
        <Form.Item label="店铺存放目录" required extra="店铺将创建在该目录下的「店铺名称_分类」子文件夹中">
          <Space.Compact style={{ width: '100%' }}>
            <Form.Item name="folder" noStyle rules={[{ required: true, message: '请选择店铺存储目录' }]}>
              <Input placeholder="点击「选择」或手工输入店铺存放目录的完整路径" />
            </Form.Item>
            <Button icon={<FolderOpenOutlined />} onClick={() => void pickFolder()}>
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
  );
}

export function LoadShopDialog({ open, onClose, onDone, messageApi }: DialogProps) {
  const [form] = Form.useForm<{ rootPath: string }>();
  const [detected, setDetected] = useState<DetectedMeta | null | undefined>(undefined);

  const pickFolder = async () => {
    const picked = await ProjectFolderService.selectProjectFolder();
    if (!picked) return;
    form.setFieldValue('rootPath', picked);
    setDetected(undefined);
    if (isDesktopShell()) setDetected(await detectShopMeta(picked));
  };

  const close = () => {
    onClose();
    form.resetFields();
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
      close();
      await onDone();
    } catch (error) {
      messageApi.error(rejectionText(error, '加载失败'));
    }
  };

  return (
    <Modal
      title="加载现存店铺"
      open={open}
      onCancel={close}
      destroyOnClose
      footer={[
        <Button key="cancel" onClick={close}>
          取消
        </Button>,
        <Button key="ok" type="primary" onClick={() => form.submit()}>
          加载
        </Button>,
      ]}
    >
      <Form form={form} layout="vertical" onFinish={handleLoad} preserve={false}>
        <Form.Item label="店铺根目录" required extra="请选择已存在的琥珀湾店铺根目录（包含 userData/projectMeta.json）">
          <Space.Compact style={{ width: '100%' }}>
            <Form.Item name="rootPath" noStyle rules={[{ required: true, message: '请选择店铺根目录的完整路径' }]}>
              <Input placeholder="点击「选择」或手工输入店铺根目录的完整路径" />
            </Form.Item>
            <Button icon={<FolderOpenOutlined />} onClick={() => void pickFolder()}>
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
  );
}

export function EditShopDialog({
  shop,
  onClose,
  onDone,
  messageApi,
  categories,
}: Omit<DialogProps, 'open'> & { shop: Project | null; categories: CategoryOption[] }) {
  const [form] = Form.useForm<EditValues>();

  useEffect(() => {
    if (shop)
      form.setFieldsValue({ name: shop.name, description: shop.description, platform: shop.platform, category: shop.category || undefined, rootPath: shop.rootPath });
  }, [form, shop]);

  const handleEdit = async (values: EditValues) => {
    if (!shop) return;
    try {
      await updateLocalProject(shop.id, {
        name: values.name,
        description: emptyToAbsent(values.description),
        platform: emptyToAbsent(values.platform),
        category: emptyToAbsent(values.category),
        rootPath: emptyToAbsent(values.rootPath),
      });
      messageApi.success('店铺信息已更新');
      onClose();
      await onDone();
    } catch (error) {
      messageApi.error(rejectionText(error, '更新失败'));
    }
  };

  return (
    <Modal
      title={'编辑店铺 - ' + (shop?.name ?? '')}
      open={!!shop}
      onCancel={onClose}
      destroyOnClose
      footer={[
        <Button key="cancel" onClick={onClose}>
          取消
        </Button>,
        <Button key="ok" type="primary" onClick={() => form.submit()}>
          保存
        </Button>,
      ]}
    >
      <Form form={form} layout="vertical" onFinish={handleEdit} preserve={false}>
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
  );
}
