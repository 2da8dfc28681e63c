// "生成结果": one task's results with downloads, a ZIP of a selection, opening and copying
// files, a local preview panel and a comparison view against other completed tasks.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { Alert, App as AntApp, Button, Card, Checkbox, Col, Empty, Input, Modal, Row, Select, Space, Spin, Switch, Tag, Typography } from 'antd';
import { DownloadOutlined } from '@ant-design/icons';
import type { AITask } from '../../services/cloud/taskTypes';
import { getTaskStatus } from '../../services/tasks/taskApi';
import { listTasks } from '../../services/tasks/taskLists';
import { base64ToBytes } from '../../services/files/downloadFile';
import { invoke, saveDownload } from '../../services/hostKit';
import { openExternal } from '../../shell/openExternal';
import { refusalText } from '../admin/adminApi';
import { CompareView } from './CompareView';
import {
  asDataUrl,
  buildResultsZip,
  comparePairs,
  displayAddress,
  fetchViaProxy,
  mediaKind,
  openAddress,
  plainPath,
  shownResults,
  zipFolderName,
  type ComparePair,
  type ResultEntry,
} from './resultFiles';
import { rejectionText } from '../../services/rejectionText';

const STATUS_TAGS: Record<string, [string, string]> = {
  queued: ['排队中', 'default'],
  running: ['生成中', 'processing'],
  success: ['已完成', 'success'],
  failed: ['失败', 'error'],
  cancelled: ['已取消', 'warning'],
};

const fileName = (v: string) => {
  if (v.startsWith('data:') || v.length > 200) return '内联图片';
  const parts = v.replace(/\\/g, '/').split(/[/?#]/).filter(Boolean);
  return parts[parts.length - 1] || v;
};

function useDisplayAddresses(entries: ResultEntry[]): string[] {
  const [shown, setShown] = useState<string[]>([]);
  useEffect(() => {
    let alive = true;
    void Promise.all(entries.map((e) => displayAddress(e))).then((list) => alive && setShown(list));
    return () => {
      alive = false;
    };
  }, [entries]);
  return shown;
}

export function Results() {
  const { message } = AntApp.useApp();
  const navigate = useNavigate();
  const taskId = new URLSearchParams(useLocation().search).get('taskId');
  const [task, setTask] = useState<AITask | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const [completed, setCompleted] = useState<AITask[]>([]);
  const [selected, setSelected] = useState<number[]>([]);
  const [zipOpen, setZipOpen] = useState(false);
  const [comparing, setComparing] = useState(false);
  const [autoCompare, setAutoCompare] = useState(true);
  const [pairIndex, setPairIndex] = useState(0);
  const [swap, setSwap] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const [customPair, setCustomPair] = useState<ComparePair | null>(null);
  const [localPath, setLocalPath] = useState('');
  const [cacheCount, setCacheCount] = useState(0);

  const load = useCallback(async () => {
    if (!taskId) return;
    setLoading(true);
    setError('');
    try {
      const answer = await getTaskStatus(taskId);
      setTask(answer.task);
    } catch (e) {
      setError(refusalText(e, '加载结果失败'));
    } finally {
      setLoading(false);
    }
    try {
      setCompleted((await listTasks({ status_filter: 'completed' })).filter((t) => String(t.id) !== String(taskId)));
    } catch {
      setCompleted([]);
    }
  }, [taskId]);

  useEffect(() => {
    void load();
  }, [load]);

  const entries = useMemo(() => shownResults(task), [task]);
  const shown = useDisplayAddresses(entries);
  const localCount = entries.filter((e) => !e.inline && !e.value.startsWith('data:') && !/^https?:/i.test(e.value)).length;
  useEffect(() => setCacheCount(localCount), [localCount]);

  const others = useMemo(
    () =>
      completed
        .map((t) => ({ task: t, first: shownResults(t)[0] }))
        .filter((o): o is { task: AITask; first: ResultEntry } => !!o.first)
        .map((o) => ({ task: o.task, first: o.first.inline || o.first.value.startsWith('data:') ? asDataUrl(o.first.value) : o.first.value })),
    [completed],
  );
  const pairs = useMemo(() => {
    const base = comparePairs(task, shown, others);
    return customPair ? [customPair, ...base] : base;
  }, [task, shown, others, customPair]);
  const pair = pairs[Math.min(pairIndex, Math.max(0, pairs.length - 1))];

  const open = async (e: ResultEntry) => {
    const address = openAddress(e);
    try {
      await invoke('open_path', { path: plainPath(e.value) });
    } catch {
      try {
        await openExternal(address);
      } catch {
        message.error('打开文件失败');
      }
    }
  };

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      message.success('已复制路径');
    } catch {
      message.error('复制失败');
    }
  };

  const downloadOne = async (e: ResultEntry, n: number) => {
    try {
      if (e.inline || e.value.startsWith('data:')) {
        await saveDownload(new Blob([base64ToBytes(asDataUrl(e.value).split(",")[1]) as Uint8Array<ArrayBuffer>], { type: "image/png" }), `image_${n}.png`);
        message.success('下载成功');
        return;
      }
      if (!/^https?:\/\//i.test(e.value)) {
        await open(e);
        return;
      }
      const res = await fetchViaProxy(e.value);
      if (!res.ok) {
        message.error(`下载失败: ${res.status}`);
        return;
      }
      await saveDownload(await res.blob(), fileName(e.value) || `image_${n}.png`);
      message.success('下载成功');
    } catch {
      message.error('下载失败');
    }
  };

  const downloadZip = async () => {
    const chosen = selected.map((i) => entries[i]).filter(Boolean);
    if (!chosen.length) {
      message.warning('请先选择要下载的图片');
      return;
    }
    try {
      const folder = zipFolderName(task, taskId ?? '');
      const blob = await buildResultsZip(chosen, folder);
      if (!blob) {
        message.warning('没有可下载的文件');
        return;
      }
      await saveDownload(blob, `${folder}.zip`);
      message.success('批量下载成功');
      setZipOpen(false);
    } catch (e) {
      message.error(`批量下载失败: ${rejectionText(e, String(e))}`);
    }
  };

  const askZip = () => {
    if (!entries.length) {
      message.warning('没有可下载的图片');
      return;
    }
    setSelected(entries.map((_, i) => i));
    setZipOpen(true);
  };

  const regenerate = () => {
    const prompt = encodeURIComponent(task?.prompt ?? '');
    const title = encodeURIComponent(task?.productName ?? '');
    navigate(`/drawing-engine?prompt=${prompt}&title=${title}`);
    message.success('已跳转绘图引擎，参数已回填');
  };

  if (!taskId) {
    return (
      <div style={{ padding: 24 }}>
        <Typography.Title level={3}>生成结果</Typography.Title>
        <Empty description={<><div>未选择任务</div><div>请从任务列表进入，或在 URL 中提供任务号。</div></>} />
      </div>
    );
  }

  const statusTag = task ? STATUS_TAGS[task.status] : undefined;
  const shownPair = pair && (swap ? { ...pair, left: pair.right, right: pair.left } : pair);
  const pairControls = (
    <Space wrap>
      <span>
        对比组 {pairs.length ? Math.min(pairIndex, pairs.length - 1) + 1 : 0} / {pairs.length}
      </span>
      <Select style={{ width: 200 }} value={Math.min(pairIndex, Math.max(0, pairs.length - 1))} onChange={setPairIndex} options={pairs.map((p, i) => ({ value: i, label: p.label }))} />
      <Button onClick={() => setPairIndex((i) => Math.max(0, i - 1))}>{fullscreen ? '上一个对比' : '上一个'}</Button>
      <Button onClick={() => setPairIndex((i) => Math.min(pairs.length - 1, i + 1))}>{fullscreen ? '下一个对比' : '下一个'}</Button>
      <Button onClick={() => setSwap((s) => !s)}>左右互换</Button>
    </Space>
  );

  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={3}>生成结果</Typography.Title>
      <Typography.Paragraph type="secondary">
        桌面端试用版：优先展示本地结果路径，支持打开目录。{comparing && ' 图片对比模式已开启，可拖动滑块比较不同图片。'}
      </Typography.Paragraph>
      {error && <Alert type="error" message="加载失败" description={error} showIcon style={{ marginBottom: 16 }} />}
      <Spin spinning={loading}>
        <Card style={{ marginBottom: 16 }}>
          {task ? (
            <Space direction="vertical" style={{ width: '100%' }}>
              <Space wrap>
                <Typography.Text strong>任务 #{task.id}</Typography.Text>
                {statusTag && <Tag color={statusTag[1]}>{statusTag[0]}</Tag>}
                <Tag>{mediaKind(task.taskType)}</Tag>
                <span>商品：{task.productName || '-'}</span>
                <span>风格：{task.presetName || '-'}</span>
              </Space>
              <Space wrap>
                <Button type="primary" onClick={regenerate}>基于此结果再生成</Button>
                <Button onClick={() => navigate('/tasks')}>返回任务列表</Button>
                <Button onClick={() => void load()}>刷新</Button>
                <Button onClick={() => setLocalPath(entries[selected[0] ?? 0]?.value ?? '')}>设为预览</Button>
                <Button onClick={() => setCacheCount(localCount)}>刷新本地管理</Button>
                <Button onClick={() => setComparing((c) => !c)} type={comparing ? 'primary' : 'default'}>图片对比</Button>
                {comparing && <Switch checked={autoCompare} onChange={setAutoCompare} checkedChildren="自动" unCheckedChildren="手动" />}
                <Button icon={<DownloadOutlined />} onClick={askZip}>下载全部 ({entries.length})</Button>
              </Space>
            </Space>
          ) : (
            <Typography.Text type="secondary">暂无任务</Typography.Text>
          )}
        </Card>

        {comparing && (
          <Card title="图片对比" style={{ marginBottom: 16 }} extra={<Button onClick={() => setFullscreen(true)} disabled={!shownPair}>全屏对比</Button>}>
            {shownPair ? (
              <>
                {pairControls}
                <CompareView left={shownPair.left} right={shownPair.right} />
                <Typography.Text type="secondary">提示：鼠标悬停在对比区域左右拖动可调整分割线位置</Typography.Text>
              </>
            ) : (
              <Empty description="暂无可对比的图片" />
            )}
            {others.length > 0 && shown[0] && (
              <div style={{ marginTop: 12 }}>
                <div>快速选择其他已完成任务进行对比：</div>
                <Space wrap>
                  {others.map((o) => (
                    <Button
                      key={String(o.task.id)}
                      size="small"
                      onClick={() => {
                        setCustomPair({ label: `当前 vs #${o.task.id}`, left: shownPair?.left ?? shown[0], right: o.first });
                        setPairIndex(0);
                      }}
                    >
                      #{o.task.id} - {o.task.productName || '商品'} ({shownResults(o.task).length}图)
                    </Button>
                  ))}
                </Space>
              </div>
            )}
          </Card>
        )}

        <Row gutter={16}>
          <Col span={16}>
            <Card
              title="结果"
              extra={
                entries.length > 1 && (
                  <Checkbox
                    checked={selected.length === entries.length}
                    indeterminate={selected.length > 0 && selected.length < entries.length}
                    onChange={(e) => setSelected(e.target.checked ? entries.map((_, i) => i) : [])}
                  >
                    全选
                  </Checkbox>
                )
              }
            >
              {entries.length === 0 ? (
                <Empty description={<><div>暂无结果路径</div><div>任务可能仍在生成中，或后端尚未回传本地结果路径。</div></>} />
              ) : (
                <Row gutter={[12, 12]}>
                  {entries.map((e, i) => (
                    <Col span={12} key={i}>
                      <Card
                        size="small"
                        data-testid="result-card"
                        cover={shown[i] ? <img src={shown[i]} alt={`结果 ${i + 1}`} style={{ maxHeight: 260, objectFit: 'contain' }} /> : undefined}
                      >
                        <Space wrap>
                          <Checkbox
                            checked={selected.includes(i)}
                            onChange={(ev) => setSelected((prev) => (ev.target.checked ? [...prev, i] : prev.filter((x) => x !== i)))}
                          />
                          <Button size="small" icon={<DownloadOutlined />} onClick={() => void downloadOne(e, i + 1)} aria-label="下载" />
                          <Button size="small" onClick={() => void open(e)}>打开</Button>
                          <Button size="small" onClick={() => void copy(openAddress(e))}>复制</Button>
                          {shown[i + 1] && (
                            <Button
                              size="small"
                              onClick={() => {
                                setComparing(true);
                                setCustomPair({ label: `图${i + 1} vs 图${i + 2}`, left: shown[i], right: shown[i + 1] });
                                setPairIndex(0);
                              }}
                            >
                              对比
                            </Button>
                          )}
                        </Space>
                        <div style={{ wordBreak: 'break-all', fontSize: 12 }}>{fileName(e.value)}</div>
                      </Card>
                    </Col>
                  ))}
                </Row>
              )}
            </Card>
          </Col>
          <Col span={8}>
            <Card title="本地管理">
              <Space direction="vertical" style={{ width: '100%' }}>
                <div>当前缓存数量：{cacheCount}</div>
                <Input value={localPath} onChange={(e) => setLocalPath(e.target.value)} placeholder="可手动粘贴本地图片路径" />
                <Space wrap>
                  <Button onClick={() => localPath && void open({ value: localPath, inline: false })}>打开路径</Button>
                  <Button onClick={() => localPath && void copy(localPath)}>复制路径</Button>
                  <Button onClick={() => setLocalPath(entries[0]?.value ?? '')}>填入首个</Button>
                </Space>
                <LocalPreview path={localPath} />
              </Space>
            </Card>
          </Col>
        </Row>
      </Spin>

      <Modal
        open={zipOpen}
        title={`批量下载 (${selected.length} 张图片)`}
        onCancel={() => setZipOpen(false)}
        onOk={() => void downloadZip()}
        okText="下载 ZIP"
        cancelText="取消"
      >
        <p>确定要下载选中的 {selected.length} 张图片吗？</p>
        <p>图片将被打包为 ZIP 文件下载。如果有远程图片，将从服务器下载。</p>
        <div>已选图片：</div>
        <ul>
          {selected.map((i) => (
            <li key={i}>{fileName(entries[i]?.value ?? '')}</li>
          ))}
        </ul>
      </Modal>

      <Modal open={fullscreen} title="全屏图片对比" width="90%" onCancel={() => setFullscreen(false)} footer={<Button onClick={() => setFullscreen(false)}>关闭</Button>}>
        {shownPair && (
          <>
            {pairControls}
            <CompareView left={shownPair.left} right={shownPair.right} height="70vh" />
          </>
        )}
      </Modal>
    </div>
  );
}

function LocalPreview({ path }: { path: string }) {
  const [src, setSrc] = useState('');
  useEffect(() => {
    let alive = true;
    if (!path) setSrc('');
    else void displayAddress({ value: path, inline: false }).then((s) => alive && setSrc(s));
    return () => {
      alive = false;
    };
  }, [path]);
  return src ? <img src={src} alt="预览" style={{ width: '100%' }} /> : <Typography.Text type="secondary">暂无预览</Typography.Text>;
}

export default Results;
