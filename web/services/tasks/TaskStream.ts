// The one shared WebSocket channel for the task that a waiter or a monitor follows.
import { sessionProtocols } from '../../shell/session';
import { getServiceAddress } from '../../shell/settings';

export interface TaskStreamMessage {
  type: 'task_status' | string;
  task_id: number | string;
  status: string;
  errorMessage?: string;
  resultLocalPaths?: unknown;
  resultBase64?: unknown;
  [k: string]: unknown;
}

export type TaskStreamStatus = 'disconnected' | 'connecting' | 'connected' | 'error';
type Subscriber = (msg: TaskStreamMessage) => void;

const RECONNECT_MS = 30000;

let channelBaseOverride: string | null = null;

/** The channel base: a setting of its own, by default the service address as ws(s) + "/api/v1". */
export function getTaskChannelBase(): string {
  if (channelBaseOverride) return channelBaseOverride;
  return getServiceAddress().replace(/^http/i, 'ws').replace(/\/+$/, '') + '/api/v1';
}

export function setTaskChannelBase(base: string | null) {
  channelBaseOverride = base ? base.replace(/\/+$/, '') : null;
}

export class TaskStream {
  socket: WebSocket | null = null;
  taskId: number | string | null = null;
  status: TaskStreamStatus = 'disconnected';
  private readonly callbacks = new Set<Subscriber>();
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;

  connect(taskId: number | string) {
    this.disconnect();
    this.taskId = taskId;
    this._connectTo(taskId);
  }

  _connectTo(taskId: number | string) {
    this.status = 'connecting';
    let ws: WebSocket;
    try {
      // The channel answers the task's owner only.
      ws = new WebSocket(`${getTaskChannelBase()}/tasks/ws/${encodeURIComponent(String(taskId))}`, sessionProtocols());
    } catch (e) {
      console.warn('[TaskStream] 连接失败，降级到轮询:', e);
      this.status = 'error';
      return;
    }
    this.socket = ws;
    ws.onopen = () => {
      if (this.socket === ws) this.status = 'connected';
    };
    ws.onmessage = (ev) => {
      let msg: TaskStreamMessage;
      try {
        msg = JSON.parse(typeof ev.data === 'string' ? ev.data : String(ev.data));
      } catch (e) {
        console.warn('[TaskStream] 消息解析失败:', e);
        return;
      }
      this.notifyCallbacks(msg);
    };
    ws.onclose = () => {
      if (this.socket !== ws) return;
      this.socket = null;
      this.status = 'disconnected';
      this.notifyCallbacks({ type: 'task_status', task_id: taskId, status: 'DISCONNECTED' });
      this.startReconnect();
    };
    ws.onerror = () => {
      if (this.socket !== ws) return;
      this.status = 'error';
      this.startReconnect();
    };
  }

  disconnect() {
    const ws = this.socket;
    this.socket = null;
    if (ws) {
      ws.onclose = null;
      ws.onerror = null;
      ws.onmessage = null;
      try {
        ws.close();
      } catch {
        /* already closed */
      }
    }
    this.stopReconnect();
    this.taskId = null;
    this.status = 'disconnected';
  }

  subscribe(cb: Subscriber): () => void {
    this.callbacks.add(cb);
    return () => void this.callbacks.delete(cb);
  }

  startReconnect() {
    this.stopReconnect();
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.taskId !== null && this.taskId !== undefined) {
        const old = this.socket;
        if (old) {
          old.onclose = null;
          old.onerror = null;
          try {
            old.close();
          } catch {
            /* ignore */
          }
          this.socket = null;
        }
        this._connectTo(this.taskId);
      }
    }, RECONNECT_MS);
  }

  stopReconnect() {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  notifyCallbacks(msg: TaskStreamMessage) {
    for (const cb of [...this.callbacks]) {
      try {
        cb(msg);
      } catch (e) {
        console.warn('[TaskStream] 订阅回调失败:', e);
      }
    }
  }
}

export const taskStream = new TaskStream();
