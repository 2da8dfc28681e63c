// One busy flag for all of the page's forms: while a request is out, every submit button waits.
import { useCallback, useState } from 'react';

export type Busy = (work: () => Promise<void>) => Promise<void>;

export function useSubmitting(): { submitting: boolean; busy: Busy } {
  const [submitting, setSubmitting] = useState(false);
  const busy = useCallback<Busy>(async (work) => {
    setSubmitting(true);
    try {
      await work();
    } finally {
      setSubmitting(false);
    }
  }, []);
  return { submitting, busy };
}
