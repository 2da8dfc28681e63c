// The two-column frame of the generation pages: operation panel left, preview right, then the
// materials strip and the works strip (or an embedded gallery) below.

import { CheckCircleFilled, CloseCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { Badge, Card, Col, Empty, Row, Space, Spin, Switch, Typography } from 'antd';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { GalleryBrowser } from './gallerySlot';
import { ActionArea, PINNED_PANE, type RunStep } from './ActionArea';

export interface MaterialItem {
  id: string;
  name: string;
  thumbnail?: string;
  url: string;
}

export interface WorkItem {
  id: string;
  title: string;
  thumbnail?: string;
  images: string[];
  status: 'success' | 'failed' | 'running';
  tag?: string;
}

export interface EcommerceLayoutProps {
  title?: ReactNode;
  titleExtra?: ReactNode;
  description?: ReactNode;
  operationPanel?: ReactNode;
  previewPanel?: ReactNode;
  customContent?: ReactNode;
  galleryPanel?: ReactNode;
  rootPath?: string;
  materialsTitle?: ReactNode;
  hideMaterialsSection?: boolean;
  materialsUpload?: ReactNode;
  materials?: MaterialItem[];
  onMaterialClick?: (m: MaterialItem) => void;
  materialsCollapsed?: boolean;
  materialsExtra?: ReactNode;
  works?: WorkItem[];
  onWorkClick?: (w: WorkItem) => void;
  onWorkSetReference?: (w: WorkItem) => void;
  featureTag?: string;
  loading?: boolean;
  tutorialPanel?: ReactNode;
  statusBar?: ReactNode;
  /** The main buttons with their prices, pinned under the operation panel. */
  actionArea?: ReactNode;
  /** The run's status line and step, shown in the action area. */
  actionStatus?: ReactNode;
  actionStep?: RunStep | null;
}

const MATERIAL_TABS = ['上传', '服饰库', '模特库', '参考图'];

function StatusIcon({ status }: { status: WorkItem['status'] }) {
  if (status === 'success') return <CheckCircleFilled style={{ color: '#52c41a' }} aria-label="success" />;
  if (status === 'failed') return <CloseCircleFilled style={{ color: '#ff4d4f' }} aria-label="failed" />;
  return <LoadingOutlined spin style={{ color: '#1677ff' }} aria-label="running" />;
}

export function EcommerceLayout(props: EcommerceLayoutProps) {
  const {
    title,
    titleExtra,
    description,
    operationPanel,
    previewPanel,
    customContent,
    galleryPanel,
    rootPath,
    materialsTitle = '素材区',
    hideMaterialsSection = false,
    materialsUpload,
    materials = [],
    onMaterialClick,
    materialsCollapsed = false,
    materialsExtra,
    works = [],
    onWorkClick,
    onWorkSetReference,
    featureTag,
    loading = false,
    tutorialPanel,
    statusBar,
    actionArea,
    actionStatus,
    actionStep,
  } = props;

  const [materialsOpen, setMaterialsOpen] = useState(!materialsCollapsed);
  const [onlyCurrent, setOnlyCurrent] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; work: WorkItem } | null>(null);

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    window.addEventListener('click', close);
    return () => window.removeEventListener('click', close);
  }, [menu]);

  const shownWorks = useMemo(
    () => (featureTag && onlyCurrent ? works.filter((w) => w.tag === featureTag) : works),
    [works, featureTag, onlyCurrent],
  );

  const header = description ? (
    <div style={{ marginBottom: 12 }}>
      <Typography.Title level={4} style={{ margin: 0 }}>
        {title}
        {titleExtra && <span style={{ marginLeft: 8 }}>{titleExtra}</span>}
      </Typography.Title>
      <Typography.Paragraph type="secondary" style={{ margin: '4px 0 0' }}>
        {description}
      </Typography.Paragraph>
    </div>
  ) : title ? (
    <Typography.Title level={4} style={{ margin: '0 0 12px' }}>
      {title}
      {titleExtra && <span style={{ marginLeft: 8 }}>{titleExtra}</span>}
    </Typography.Title>
  ) : null;

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="ecommerce-layout">
      <div style={{ minHeight: 'calc(100vh - 112px)' }}>
        {customContent ?? (
          <Row gutter={[12, 12]}>
            <Col span={10}>
              <Card style={{ minHeight: 480, height: '100%' }} data-testid="operation-card">
                {header}
                {operationPanel}
                {actionArea && (
                  <ActionArea status={actionStatus} step={actionStep}>
                    {actionArea}
                  </ActionArea>
                )}
              </Card>
            </Col>
            <Col span={14} style={PINNED_PANE}>
              <Card style={{ minHeight: 480, height: '100%' }} data-testid="preview-card">
                <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
                  {tutorialPanel}
                  {statusBar}
                  <div style={{ minHeight: 300 }}>{previewPanel ?? <Empty description="预览区域" />}</div>
                </div>
              </Card>
            </Col>
          </Row>
        )}
      </div>

      {!hideMaterialsSection && (
        <Card size="small" data-testid="materials-card">
          {rootPath ? (
            <GalleryBrowser rootPath={rootPath} activeTab="materials" height={320} />
          ) : (
            <div>
              <div
                role="button"
                tabIndex={0}
                onClick={() => setMaterialsOpen((o) => !o)}
                onKeyDown={(e) => e.key === 'Enter' && setMaterialsOpen((o) => !o)}
                style={{ cursor: 'pointer', display: 'flex', alignItems: 'center', gap: 8, fontWeight: 600 }}
              >
                {materialsTitle}
                <Badge count={materials.length} showZero color="#bfbfbf" />
              </div>
              {materialsOpen && (
                <div style={{ marginTop: 8 }}>
                  {materialsUpload}
                  <Space size={4} style={{ margin: '8px 0' }}>
                    {MATERIAL_TABS.map((t) => (
                      <span key={t} style={{ fontSize: 12, padding: '1px 8px', border: '1px solid #d9d9d9', borderRadius: 4 }}>
                        {t}
                      </span>
                    ))}
                  </Space>
                  {materials.length === 0 ? (
                    <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无素材" />
                  ) : (
                    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(72px, 1fr))', gap: 8 }}>
                      {materials.map((m) => (
                        <div key={m.id} title={m.name} onClick={() => onMaterialClick?.(m)} style={{ cursor: 'pointer', textAlign: 'center' }}>
                          <img
                            src={m.thumbnail || m.url}
                            alt={m.name}
                            style={{ width: '100%', aspectRatio: '1 / 1', objectFit: 'cover', borderRadius: 4, minWidth: 72 }}
                          />
                          <div style={{ fontSize: 11, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{m.name}</div>
                        </div>
                      ))}
                    </div>
                  )}
                  {materialsExtra}
                </div>
              )}
            </div>
          )}
        </Card>
      )}

      {galleryPanel ? (
        <div style={{ display: 'flex', flexDirection: 'column', minHeight: 400 }}>{galleryPanel}</div>
      ) : (
        <Card size="small" data-testid="works-card">
          <div style={{ display: 'flex', alignItems: 'center', gap: 12, marginBottom: 8 }}>
            <Typography.Text strong>
              作品库（{shownWorks.length}/{works.length}）
            </Typography.Text>
            {featureTag && (
              <Space size={4}>
                <Switch size="small" checked={onlyCurrent} onChange={setOnlyCurrent} aria-label="仅显示当前功能" />
                <span style={{ fontSize: 12 }}>仅显示当前功能</span>
              </Space>
            )}
            <Typography.Text type="secondary" style={{ fontSize: 12 }}>
              筛选
            </Typography.Text>
          </div>
          {loading ? (
            <Spin tip="加载中...">
              <div style={{ height: 80 }} />
            </Spin>
          ) : shownWorks.length === 0 ? (
            <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="暂无作品" />
          ) : (
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(120px, 1fr))', gap: 8 }}>
              {shownWorks.map((w) => (
                <div
                  key={w.id}
                  data-testid="work-item"
                  onClick={() => onWorkClick?.(w)}
                  onContextMenu={(e) => {
                    e.preventDefault();
                    setMenu({ x: e.clientX, y: e.clientY, work: w });
                  }}
                  style={{ cursor: 'pointer', border: '1px solid #f0f0f0', borderRadius: 6, overflow: 'hidden' }}
                >
                  {w.images[0] || w.thumbnail ? (
                    <img src={w.images[0] || w.thumbnail} alt={w.title} style={{ width: '100%', aspectRatio: '1 / 1', objectFit: 'cover' }} />
                  ) : (
                    <div style={{ aspectRatio: '1 / 1', background: '#fafafa' }} />
                  )}
                  <div style={{ padding: 4, fontSize: 12, display: 'flex', gap: 4, alignItems: 'center' }}>
                    <StatusIcon status={w.status} />
                    <span style={{ flex: 1, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{w.title}</span>
                    {w.tag && <span style={{ color: '#999' }}>{w.tag}</span>}
                  </div>
                </div>
              ))}
            </div>
          )}
        </Card>
      )}

      {menu && (
        <div
          role="menu"
          style={{
            position: 'fixed',
            left: menu.x,
            top: menu.y,
            zIndex: 2000,
            background: '#fff',
            boxShadow: '0 4px 12px rgba(0,0,0,0.15)',
            borderRadius: 6,
            padding: 4,
            minWidth: 120,
          }}
          onClick={(e) => e.stopPropagation()}
        >
          <div
            role="menuitem"
            style={{ padding: '6px 12px', cursor: 'pointer' }}
            onClick={() => {
              onWorkSetReference?.(menu.work);
              setMenu(null);
            }}
          >
            作为参考图
          </div>
          <div style={{ borderTop: '1px solid #f0f0f0', margin: '4px 0' }} />
          <div
            role="menuitem"
            style={{ padding: '6px 12px', cursor: 'pointer' }}
            onClick={() => {
              onWorkClick?.(menu.work);
              setMenu(null);
            }}
          >
            查看大图
          </div>
        </div>
      )}
    </div>
  );
}
