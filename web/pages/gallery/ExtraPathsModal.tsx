// The outside folders the "other" tab lists.
import { useState } from 'react';
import { App as AntApp, Button, Input, List, Modal, Space } from 'antd';

export interface ExtraPathsModalProps {
  open: boolean;
  paths: string[];
  onChange: (paths: string[]) => void;
  onClose: () => void;
}

export function ExtraPathsModal({ open, paths, onChange, onClose }: ExtraPathsModalProps) {
  const { message } = AntApp.useApp();
  const [text, setText] = useState('');
  const add = () => {
    const p = text.trim();
    if (!p) return;
    if (paths.includes(p)) {
      message.warning('该路径已存在');
      return;
    }
    onChange([...paths, p]);
    setText('');
    message.success('已添加路径');
  };
  return (
    <Modal title="图库额外路径管理" open={open} onCancel={onClose} footer={null} width={500}>
      <Space.Compact style={{ width: '100%', marginBottom: 12 }}>
        <Input value={text} onChange={(e) => setText(e.target.value)} placeholder="输入绝对路径，如 /home/user/Pictures" onPressEnter={add} />
        <Button type="primary" onClick={add}>
          添加
        </Button>
      </Space.Compact>
      {paths.length === 0 ? (
        <div style={{ color: '#999' }}>暂无额外路径，请添加图片目录的绝对路径。</div>
      ) : (
        <List
          size="small"
          dataSource={paths}
          renderItem={(p) => (
            <List.Item actions={[<Button key="del" danger size="small" onClick={() => onChange(paths.filter((x) => x !== p))}>删除</Button>]}>
              <span style={{ wordBreak: 'break-all' }}>{p}</span>
            </List.Item>
          )}
        />
      )}
    </Modal>
  );
}

export default ExtraPathsModal;
