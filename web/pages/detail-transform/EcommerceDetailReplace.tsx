// 详情页-替换: the workbench in replace mode.
import { TRANSFORM_MODE_CONFIGS } from './modes';
import { DetailTransformWorkbench } from './workbench/DetailTransformWorkbench';

export function EcommerceDetailReplace() {
  return <DetailTransformWorkbench config={TRANSFORM_MODE_CONFIGS.replace} />;
}

export default EcommerceDetailReplace;
