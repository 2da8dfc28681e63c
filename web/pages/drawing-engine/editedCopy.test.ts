import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';

vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { saveEditedCopy } from './useResultSaving';

const PNG = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10]);
let host: FakeHost;

beforeEach(() => {
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
});

describe('saving the edit image on the desktop', () => {
  it('answers the file it wrote, in the engine\'s folder, with the serial of a taken name', async () => {
    const url = 'http://127.0.0.1:47531/%2Fshops%2FA%2Fcup.png';
    host.overrides.download_bytes = () => PNG.slice().buffer;
    const first = await saveEditedCopy(url, '/shops/A');
    const second = await saveEditedCopy(url, '/shops/A');
    expect([first, second]).toEqual(['/shops/A/功能图/绘图引擎/cup_edited.png', '/shops/A/功能图/绘图引擎/cup_edited-001.png']);
  });
});
