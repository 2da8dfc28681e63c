// How long a task's wait listens to the task channel alone before it also polls the task. Page
// tests, whose fake service has no channel, set it to 0 (testing/domShims) instead of idling 5 s.
export const channelGrace = { ms: 5000 };
