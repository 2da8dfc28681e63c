// The drawing engine's result pictures: a grid ("#<i>") or one picture large, with the
// hand-offs on a right click, the library and link buttons, and the full-size dialog.

import { Button, Modal, Select, Space, Typography } from 'antd';
import { CardMenu } from '../../../kits/generation/CardMenu';
import { useState, type ReactNode } from 'react';

export type PreviewMode = 'grid' | 'single';

export interface ResultActions {
  sendToReference: (url: string) => void;
  editImage: (url: string) => void;
  postProcess: (url: string) => void;
  copyLink: (url: string) => void;
  /** A library option value ("w:<category>" works, "m:<category>" materials). */
  store: (url: string, target: string) => void;
}

export interface EngineResultViewProps {
  images: string[];
  mode: PreviewMode;
  index: number;
  onView: (mode: PreviewMode, index: number) => void;
  actions: ResultActions;
  libraryOptions: Array<{ value: string; label: string }>;
}

function Picture({ url, actions, children }: { url: string; actions: ResultActions; children: ReactNode }) {
  const items = [
    { key: 'ref', label: '发送到参考图', onClick: () => actions.sendToReference(url) },
    { key: 'edit', label: '编辑图片', onClick: () => actions.editImage(url) },
    { key: 'post', label: '发送到后期处理', onClick: () => actions.postProcess(url) },
  ];
  return (
    <CardMenu menu={{ items }}>
      <div>{children}</div>
    </CardMenu>
  );
}

function Buttons({ url, actions, libraryOptions, extra }: { url: string; actions: ResultActions; libraryOptions: EngineResultViewProps['libraryOptions']; extra?: ReactNode }) {
  return (
    <Space size={2} wrap style={{ marginTop: 4 }}>
      <Select size="small" placeholder="入库" aria-label="入库" style={{ width: 90 }} value={null} options={libraryOptions} onChange={(v: string) => actions.store(url, v)} />
      <Button size="small" onClick={() => actions.copyLink(url)}>
        复制链接
      </Button>
      <Button size="small" onClick={() => actions.postProcess(url)}>
        后期处理
      </Button>
      {extra}
    </Space>
  );
}

export function EngineResultView({ images, mode, index, onView, actions, libraryOptions }: EngineResultViewProps) {
  const [maximized, setMaximized] = useState(false);
  const at = Math.min(Math.max(index, 0), images.length - 1);
  const url = images[at];

  if (mode === 'single' && url) {
    return (
      <div data-testid="engine-single">
        <Picture url={url} actions={actions}>
          <img
            src={url}
            alt={`#${at + 1}`}
            title="点击返回阵列"
            style={{ width: '100%', cursor: 'zoom-out', display: 'block' }}
            onClick={() => onView('grid', at)}
          />
        </Picture>
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          #{at + 1} / {images.length} · 点击返回阵列
        </Typography.Text>
        <Buttons
          url={url}
          actions={actions}
          libraryOptions={libraryOptions}
          extra={
            <Button size="small" type="primary" onClick={() => setMaximized(true)}>
              最大化
            </Button>
          }
        />
        <Modal open={maximized} title={`#${at + 1}`} width="90%" footer={null} onCancel={() => setMaximized(false)} destroyOnHidden>
          <img src={url} alt="原尺寸结果" style={{ maxWidth: '100%', display: 'block', margin: '0 auto' }} />
        </Modal>
      </div>
    );
  }

  return (
    <div data-testid="engine-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 6, marginTop: 6 }}>
      {images.map((u, i) => (
        <div key={u + i}>
          <Picture url={u} actions={actions}>
            <img src={u} alt={`#${i + 1}`} title="点击查看单图" style={{ width: '100%', cursor: 'zoom-in', display: 'block' }} onClick={() => onView('single', i)} />
          </Picture>
          <Buttons url={u} actions={actions} libraryOptions={libraryOptions} />
        </div>
      ))}
    </div>
  );
}
