// The client-update banner above the page. It needs the desktop kit's updater, which only the kit's
// global script object offers; the desktop host does not inject that object, so in the host (and in
// a browser) the check never runs and the banner renders nothing.
import { useCallback, useEffect, useState } from 'react';
import { Alert, Button, Progress } from 'antd';
import { rejectionText } from '../../services/rejectionText';

export const KIT_GLOBAL_NAME = '__PRAVEN_KIT__';
const CHECK_DELAY_MS = 3000;

export interface UpdateInfo {
  version: string;
  currentVersion?: string;
  body?: string;
  date?: string;
}

export type UpdateEvent =
  | { event: 'Started'; data?: { contentLength?: number } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };

export interface KitUpdater {
  check: () => Promise<(UpdateInfo & { available?: boolean }) | null | undefined>;
  downloadAndInstall: (onEvent: (e: UpdateEvent) => void) => Promise<void>;
}

function kitUpdater(): KitUpdater | null {
  const kit = (window as unknown as Record<string, { updater?: KitUpdater } | undefined>)[KIT_GLOBAL_NAME];
  return kit && kit.updater && typeof kit.updater.check === 'function' ? kit.updater : null;
}

export function useUpdateCheck() {
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [currentVersion, setCurrentVersion] = useState<string | null>(null);
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [checked, setChecked] = useState(false);

  const checkUpdate = useCallback(async () => {
    const updater = kitUpdater();
    if (!updater) return;
    try {
      setError(null);
      const answer = await updater.check();
      setChecked(true);
      if (answer && answer.version && answer.available !== false) {
        setUpdateInfo({ version: answer.version, currentVersion: answer.currentVersion, body: answer.body, date: answer.date });
      } else {
        setUpdateInfo(null);
        if (answer?.currentVersion) setCurrentVersion(answer.currentVersion);
      }
    } catch (e) {
      console.error('检查更新失败:', e);
      setError(rejectionText(e, String(e)));
    }
  }, []);

  const downloadAndInstall = useCallback(async () => {
    const updater = kitUpdater();
    if (!updater || !updateInfo) return;
    setDownloading(true);
    let total = 0;
    let received = 0;
    try {
      await updater.downloadAndInstall((e) => {
        if (e.event === 'Started') {
          total = e.data?.contentLength ?? 0;
          received = 0;
          setProgress(0);
        } else if (e.event === 'Progress') {
          received += e.data?.chunkLength ?? 0;
          // Without a known length the bar creeps towards 99 % so it still moves.
          setProgress((p) => (total > 0 ? Math.min(99, Math.floor((received / total) * 100)) : Math.min(99, p + 1)));
        } else if (e.event === 'Finished') {
          setProgress(100);
        }
      });
    } catch (e) {
      console.error('下载更新失败:', e);
      setError('下载更新失败，请重试');
      setDownloading(false);
    }
  }, [updateInfo]);

  useEffect(() => {
    if (!kitUpdater()) return;
    const timer = setTimeout(() => void checkUpdate(), CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [checkUpdate]);

  return { updateInfo, downloading, progress, error, checkUpdate, downloadAndInstall, currentVersion, checked };
}

export function UpdateBanner() {
  const { updateInfo, downloading, progress, error, checkUpdate, downloadAndInstall, currentVersion, checked } = useUpdateCheck();
  const space = { marginBottom: 16 };
  if (error) {
    return (
      <Alert
        style={space}
        type="warning"
        showIcon
        message="检查更新失败"
        description={error}
        action={
          <Button size="small" onClick={() => void checkUpdate()}>
            重试
          </Button>
        }
      />
    );
  }
  if (downloading && updateInfo) {
    return (
      <Alert
        style={space}
        type="info"
        showIcon
        message={'正在下载更新 v' + updateInfo.version}
        description={
          <>
            <Progress percent={progress} status="active" />
            <div>下载完成后将自动重启应用</div>
          </>
        }
      />
    );
  }
  if (updateInfo) {
    return (
      <Alert
        style={space}
        type="success"
        showIcon
        message={'发现新版本 v' + updateInfo.version}
        description={
          <>
            {updateInfo.body && <div style={{ whiteSpace: 'pre-wrap' }}>{updateInfo.body}</div>}
            {updateInfo.date && <div>{'发布时间: ' + updateInfo.date}</div>}
          </>
        }
        action={
          <Button type="primary" size="small" onClick={() => void downloadAndInstall()}>
            下载更新
          </Button>
        }
      />
    );
  }
  if (checked && currentVersion) {
    return <Alert style={space} type="info" showIcon message={'当前已是最新版本 v' + currentVersion} />;
  }
  return null;
}

export default UpdateBanner;
