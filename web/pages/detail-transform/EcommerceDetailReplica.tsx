// 详情页-复刻: the workbench in replica mode.
import { TRANSFORM_MODE_CONFIGS } from './modes';
import { DetailTransformWorkbench } from './workbench/DetailTransformWorkbench';

export function EcommerceDetailReplica() {
  return <DetailTransformWorkbench config={TRANSFORM_MODE_CONFIGS.replica} />;
}

export default EcommerceDetailReplica;
