// Turning the studio's analysis answers into its records: product facts and campaign plans,
// directions and storyboard shots (product mode), one clone direction and its shots (clone
// mode). Pure functions of the answer text and the built-in tables; one module per answer.
export { parseLooseJson, NOT_JSON } from './looseJson';
export { mergeShortShots, normalizeShotDurations, shotSetPrefix } from './shotDurations';
export { parsePositiveSeconds } from './timeRanges';
export { globalAudioMasterText } from './vocabulary';
export { cleanIdPart, cleanSetId } from './answerTree';
export { parseCreativeBrief, productFactsSummary, type CreativeBrief } from './creativeBrief';
export { parseStoryboardAnalysis, type StoryboardAnalysis } from './storyboardAnswer';
export { parseCloneDirection, parseCloneShotList, type CloneDirectionResult } from './cloneAnswer';
