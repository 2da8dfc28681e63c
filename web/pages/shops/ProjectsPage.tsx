// "我的店铺": pick the shop to work in, create new shops, add existing shop folders,
// edit and remove entries.
import { Suspense, useCallback, useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { Button, Empty, Modal, Space, Spin, Typography, message } from 'antd';
import { listLocalProjects, getPresetCategories, removeLocalProject, type CategoryOption, type Project } from './localProjects';
import { enterShop } from './shopActions';
import { deferredComponent, useOpenedOnce } from '../../shell/deferred';

// The dialogs and their forms are not part of the list's first frame: their chunk loads once that
// frame is out, and each dialog mounts when it is first opened.
const loadDialogs = () => import('./ShopDialogs');
const CreateShopDialog = deferredComponent(() => loadDialogs().then((m) => m.CreateShopDialog));
const LoadShopDialog = deferredComponent(() => loadDialogs().then((m) => m.LoadShopDialog));
const EditShopDialog = deferredComponent(() => loadDialogs().then((m) => m.EditShopDialog));

// The shop cards (the kit's card, with its tabs and skeleton) are not in the first frame of a new
// seller, and the list is read after that frame: their code loads once it is out.
const ShopCards = deferredComponent(() => import('./ShopCards').then((m) => m.ShopCards));

const { Title } = Typography;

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
  const createShown = useOpenedOnce(createOpen);
  const loadShown = useOpenedOnce(loadOpen);
  const editShown = useOpenedOnce(editing != null);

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

  const spinner = (
    <div style={{ textAlign: 'center', padding: 48 }}>
      <Spin />
    </div>
  );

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
        spinner
      ) : projects.length === 0 ? (
        <Empty description="还没有店铺，点击右上角新建店铺开始吧！" />
      ) : (
        <Suspense fallback={spinner}>
          <ShopCards projects={projects} onEdit={setEditing} onRemove={confirmRemove} onEnter={(p) => void handleEnter(p)} />
        </Suspense>
      )}

      <Suspense fallback={null}>
        {createShown && (
          <CreateShopDialog open={createOpen} onClose={() => setCreateOpen(false)} onDone={reload} messageApi={messageApi} categories={categories} />
        )}
        {loadShown && <LoadShopDialog open={loadOpen} onClose={() => setLoadOpen(false)} onDone={reload} messageApi={messageApi} />}
        {editShown && (
          <EditShopDialog shop={editing} onClose={() => setEditing(null)} onDone={reload} messageApi={messageApi} categories={categories} />
        )}
      </Suspense>
    </div>
  );
}

export { ProjectsPage };
