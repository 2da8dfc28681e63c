// The fusion page's task type, by which its set files are ordered and told apart.
export const FUSION_TASK_TYPE = 'product_fusion';
