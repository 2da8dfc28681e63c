// Entry the shell loads for the staging sweep at start-up and on close.
export { sweepStaging, STAGING_PAGE_KEYS } from './files/stagingImageStore';
