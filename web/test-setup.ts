import 'fake-indexeddb/auto';
import { configure } from '@testing-library/react';
import './services/testing/kitStyles';

// Pages render antd trees and read stores asynchronously; on a busy machine a first render can take
// several seconds, far past the library's one-second default for findBy/waitFor.
configure({ asyncUtilTimeout: 10000 });
