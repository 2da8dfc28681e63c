// "/library": the works of the current shop.
import { LibraryPage } from './LibraryPage';

export function WorksLibrary() {
  return <LibraryPage testId="works-library-page" heading="作品库" folderHint="works/ 目录" tab="works" needsShop={false} />;
}

export default WorksLibrary;
