import { Button, Modal, Space } from 'antd';
import { appWindow, invoke } from './host';

/** Asked on every close request of the window: hide to the tray, quit, or stay. */
export function CloseDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const hide = async () => {
    onClose();
    try {
      await appWindow.hide();
    } catch (error) {
      console.warn('[tray] 隐藏到托盘失败:', error);
    }
  };
  const quit = async () => {
    onClose();
    try {
      await invoke('quit_app');
    } catch (error) {
      console.warn('[quit] quit_app 调用失败,尝试直接销毁窗口:', error);
      await appWindow.close().catch(() => {});
    }
  };
  return (
    <Modal open={open} title="关闭琥珀湾图创" width={420} maskClosable={false} footer={null} onCancel={onClose}>
      <p>请选择关闭方式：</p>
      <p>
        · <b>隐藏到系统托盘</b>：程序继续在后台运行（正在进行的任务不会中断）， 之后点任务栏托盘的图标即可恢复窗口。
      </p>
      <p>
        · <b>退出程序</b>：完全关闭琥珀湾图创。
      </p>
      <div style={{ textAlign: 'right' }}>
        <Space>
          <Button onClick={onClose}>取消</Button>
          <Button type="primary" onClick={() => void hide()}>
            隐藏到系统托盘
          </Button>
          <Button danger onClick={() => void quit()}>
            退出程序
          </Button>
        </Space>
      </div>
    </Modal>
  );
}
