// The prices a set page's buttons show: its analysis, a run of the chosen positions priced from the
// very submissions the run makes (one drawing task per position), and one card's regeneration.
import { useSubmissionCost } from '../../../services/tasks/pricing';
import type { TaskSubmission } from '../../../services/tasks/submitTask';
import type { SetTaskContext } from './setRun';

export function useSetCosts(analysis: TaskSubmission, positionIds: string[], submission: (ctx: SetTaskContext) => TaskSubmission) {
  const analysisCost = useSubmissionCost(analysis);
  const generationCost = useSubmissionCost(positionIds.map((positionId) => submission({ groupId: '', positionId, positionLabel: '', imageSeq: 1, setTitle: '', prompt: '' })));
  // A card's regeneration is one drawing task of the run.
  const regenerateCost = useSubmissionCost(submission({ groupId: '', positionId: positionIds[0] ?? '', positionLabel: '', imageSeq: 1, setTitle: '', prompt: '' }));
  return { analysisCost: analysisCost.total, generationCost: generationCost.total, regenerateCost: regenerateCost.total };
}
