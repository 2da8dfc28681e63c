// A storyboard shot with every required field at its empty value; parsers and tests fill in
// what they know.
import type { CloneShot } from './types';

export const DEFAULT_QUALITY_SUMMARY = '商品外观、结构、比例、颜色材质与LOGO文字全程与参考图保持一致；人物、场景、光线在镜头间连续统一。';

export function blankShot(fields: Partial<CloneShot> & Pick<CloneShot, 'id'>): CloneShot {
  return {
    index: 1,
    title: '',
    duration: '6',
    shotType: '产品镜头',
    timelineRoles: [],
    shotTarget: '',
    modelHint: '',
    selected: true,
    previewFrameDescription: '',
    staticPrompt: '',
    motionPrompt: '',
    ttsText: '',
    backgroundAudio: '',
    directorModes: [],
    categoryGroup: 'other',
    isWearable: false,
    globalAudioMaster: '',
    timeline: { start: '00:00', end: '', duration: '', transition: '' },
    modelRouting: { shotClass: 'A_simple', reason: '基于镜头复杂度自动路由' },
    qualitySummary: DEFAULT_QUALITY_SUMMARY,
    status: 'draft',
    ...fields,
  };
}
