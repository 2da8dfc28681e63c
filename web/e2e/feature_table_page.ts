// What the feature-table check reads of the interface: the task types of the route table and the
// task types the post-processing page submits from its own plan.
export { FEATURE_TASKS } from '../shell/routeTable';
export { POST_MODES } from '../pages/postprocess/postProcessPlan';
