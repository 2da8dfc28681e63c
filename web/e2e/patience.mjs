// How long the end-to-end files wait, on this machine: the waits are written for four cores or
// more; on fewer, where every page and host takes longer to answer, each wait lasts that many
// times longer (two cores: twice). What a test checks does not change, only how long it waits.
import { availableParallelism } from 'node:os';

export const PATIENCE = Math.max(1, 4 / availableParallelism());
