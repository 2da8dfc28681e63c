// The service's health as the header chip and the status page read it, and the actions an
// administrator runs on its components.
import { apiClient } from '../../shell/apiClient';

export type CheckStatus = 'ok' | 'warn' | 'error';

export interface StatusCheck {
  status?: string;
  label?: string;
  message?: string;
  latency_ms?: number;
  workers?: { name: string; active_tasks: number }[];
  providers?: { name: string; status: string; message?: string; models?: string[] }[];
  queues?: { drawing_queue?: number; default_queue?: number; celery_queue?: number };
  heartbeat?: { healthy?: boolean; last_beat_ago_seconds?: number };
  oom_events_recent?: string[];
  mem_available_mb?: number;
  mem_total_mb?: number;
  mem_used_percent?: number;
  swap_used_percent?: number;
  swap_free_mb?: number;
  swap_total_mb?: number;
  oom_count_today?: number;
  disk_used_gb?: number;
  disk_total_gb?: number;
  disk_used_percent?: number;
  log_dir_mb?: number;
  archive_dir_mb?: number;
  prisma_cache_mb?: number;
  orphan_prisma_count?: number;
  bucket?: string;
  region?: string;
  garbage_objects?: number;
  garbage_size?: string;
  referenced_temp_objects?: number;
  prefixes?: { prefix: string; garbage_objects?: number; garbage_size?: string }[];
  // stuck tasks and provider checks
  count?: number;
  tasks?: Array<{ id: number | string; type?: string; model?: string; createdAt?: string; prompt?: string }>;
  name?: string;
  base_url?: string;
  models?: string[] | string;
  [key: string]: unknown;
}

export interface SystemStatusAnswer {
  overall?: string;
  summary?: string;
  celery_mode?: string;
  checks?: Record<string, StatusCheck>;
}

export interface CloudHealth {
  overall?: string;
  alert_count?: number;
  alerts?: string[];
  generated_at?: string;
  processes?: { counts?: Record<string, number>; expected?: Record<string, number> };
  process_singletons_guard?: { alerts_count?: number; checked_at?: string; alerts?: Array<{ severity?: string; message?: string }> };
  singleton_lock?: { status?: string; held_by_pid?: number | null; message?: string };
  memory?: { percent?: number; used_mb?: number; total_mb?: number };
  mysql?: { status?: string; threads_connected?: number; max_connections?: number; use_percent?: number };
  cos?: { status?: string; total_objects?: number; total_size_mb?: number; old_30d_count?: number };
  redis?: { status?: string; version?: string; connected_clients?: number };
  /** A service without MySQL and Redis names its one store instead. */
  store?: { status?: string; engine?: string; version?: string; file?: string; size_mb?: number };
  systemd_units?: Record<string, { name?: string; active?: string; enabled?: string }>;
}

export interface ActionAnswer {
  success?: boolean;
  message?: string;
}

export const getSystemStatus = () => apiClient.get<SystemStatusAnswer>('/system/status');
export const getCloudHealth = () => apiClient.get<CloudHealth>('/system/cloud_health');
export const runSystemAction = (kind: 'restart' | 'clear', target: string) => apiClient.post<ActionAnswer>(`/system/${kind}/${target}`);
