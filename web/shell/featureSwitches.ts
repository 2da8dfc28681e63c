// Feature switches of the side menu: entry key → open to ordinary users. Empty until the service
// answers; `received` tells a first answer from "nothing known yet".
import { create } from 'zustand';
import { apiClient } from './apiClient';

export interface FeatureSwitchState {
  map: Record<string, boolean>;
  received: boolean;
  setMap: (map: Record<string, boolean>) => void;
}

export const useFeatureSwitches = create<FeatureSwitchState>()((set) => ({
  map: {},
  received: false,
  setMap: (map) => set({ map, received: true }),
}));

export async function loadFeatureSwitches(): Promise<void> {
  try {
    const answer = await apiClient.get<{ success?: boolean; items?: Record<string, { is_open_to_users?: boolean }> }>(
      '/function-entries/sidebar/status',
    );
    if (answer?.success && answer.items && typeof answer.items === 'object' && !Array.isArray(answer.items)) {
      const map: Record<string, boolean> = {};
      for (const [key, entry] of Object.entries(answer.items)) map[key] = entry?.is_open_to_users === true;
      useFeatureSwitches.getState().setMap(map);
    }
  } catch {
    /* the map keeps its value */
  }
}
