// Where ffmpeg lives: read from the desktop host, set with "设置环境".
import { Button, Input, Space } from 'antd';
import { useEffect, useState } from 'react';
import { isDesktopShell } from '../../../services/hostKit';
import { rejectionText } from '../../../services/rejectionText';
import { invokeDesktopCommand } from '../studio/compose';
import { toast } from '../../main-image/toast';

export function FfmpegPathSetting() {
  const [path, setPath] = useState('');
  useEffect(() => {
    if (!isDesktopShell()) return;
    invokeDesktopCommand<string>('get_ffmpeg_path').then(
      (p) => setPath(p ?? ''),
      () => setPath(''),
    );
  }, []);
  const apply = async () => {
    try {
      const result = await invokeDesktopCommand<string>('set_ffmpeg_path', { path: path.trim() });
      setPath(result ?? '');
      toast('success', 'ffmpeg 路径环境已设置');
    } catch (e) {
      toast('error', rejectionText(e, 'ffmpeg 路径设置失败'));
    }
  };
  return (
    <Space.Compact style={{ width: '100%' }}>
      <Input addonBefore="ffmpeg路径" placeholder="合成功能需要指定ffmpeg路径环境" allowClear value={path} onChange={(e) => setPath(e.target.value)} />
      <Button onClick={() => void apply()}>设置环境</Button>
    </Space.Compact>
  );
}
