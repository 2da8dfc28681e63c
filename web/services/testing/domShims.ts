import { channelGrace } from '../tasks/channelGrace';

// jsdom has no media queries; the component kit's grid and lists ask for them.
if (typeof window !== 'undefined' && !window.matchMedia) {
  window.matchMedia = ((query: string) => ({
    matches: false,
    media: query,
    onchange: null,
    addListener: () => {},
    removeListener: () => {},
    addEventListener: () => {},
    removeEventListener: () => {},
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
}
// Page tests have no task channel: a task's wait polls the fake service at once.
channelGrace.ms = 0;
