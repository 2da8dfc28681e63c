// "/materials": the materials of the current shop, with the shop's name beside the heading.
import { Tag } from 'antd';
import { useStore } from '../../shell/store';
import { LibraryPage } from './LibraryPage';

export function Materials() {
  const name = useStore((s) => s.currentProject?.name);
  return (
    <LibraryPage
      testId="materials-page"
      heading={
        <>
          素材库 {name && <Tag color="blue">{String(name)}</Tag>}
        </>
      }
      folderHint="materials/ 目录"
      tab="materials"
      needsShop
    />
  );
}

export default Materials;
