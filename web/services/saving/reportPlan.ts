// Every image analysis the seller pays for leaves its report in the shop's "analysis" folder,
// whichever page asked for it; the page itself keeps only what it reads out of the answer.
import dayjs from 'dayjs';
import { useStore } from '../../shell/store';
import type { ReportPlan } from './savePlan';

export const ANALYSIS_REPORT_TYPE = 'image_analysis';

export function analysisReportName(d = new Date()): string {
  return `analysis_${dayjs(d).format('YYYYMMDD')}_${dayjs(d).format('HHmm')}.md`;
}

/** The report of an analysis clicked now; none without an open shop (nothing is kept then). */
export function analysisReportPlan(now = new Date()): ReportPlan | undefined {
  const root = useStore.getState().currentProject?.rootPath ?? '';
  if (!root) return undefined;
  return { kind: 'report', root, category: 'analysis', fileName: analysisReportName(now), title: '图片分析报告' };
}
