import { beforeEach, describe, expect, it } from 'vitest';
import { __resetDetailStateForTests, noteSizeReported, openDetailState } from './pageStore';

describe('the super detail page mounted again in the same window', () => {
  beforeEach(() => {
    sessionStorage.clear();
    __resetDetailStateForTests();
  });

  it('keeps its size only once the size picker has reported one', () => {
    expect(openDetailState()).toMatchObject({ fresh: true, ownParams: false });
    // Mounted again before the model list arrived: nothing reported yet, so the picker's first
    // report still starts the page at its default size.
    expect(openDetailState()).toMatchObject({ fresh: false, ownParams: false });
    noteSizeReported();
    expect(openDetailState()).toMatchObject({ fresh: false, ownParams: true });
  });
});
