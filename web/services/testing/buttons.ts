// Buttons and pictures of a whole page, found the way a seller sees them. testing-library's role
// queries work out the role, name and visibility of every element of the page on each try, which
// on a page's antd tree costs seconds per try in jsdom (and a waitFor tries many times). These look
// only at buttons or pictures, and test the visibility of those alone.
import { isInaccessible, waitFor } from '@testing-library/dom';

type Text = string | RegExp;

const matches = (text: Text, content: string) => (typeof text === 'string' ? content.trim() === text : text.test(content));

/** The buttons a seller can see whose text matches (a string: the whole text). */
export function buttonsByText(text: Text, container: ParentNode = document.body): HTMLButtonElement[] {
  return [...container.querySelectorAll<HTMLButtonElement>('button, [role="button"]')].filter(
    (b) => matches(text, b.textContent ?? '') && !isInaccessible(b),
  );
}

/** The one button a seller can see whose text matches; throws when there is none or several. */
export function buttonByText(text: Text, container?: ParentNode): HTMLButtonElement {
  const found = buttonsByText(text, container);
  if (found.length !== 1) throw new Error(`${found.length} buttons with the text ${String(text)}, not one`);
  return found[0];
}

/** Waits until there is one button a seller can see whose text matches. */
export function findButtonByText(text: Text, timeout?: number): Promise<HTMLButtonElement> {
  return waitFor(() => buttonByText(text), timeout === undefined ? undefined : { timeout });
}

/** The pictures a seller can see (an <img> with a source, not marked as decoration by an empty alt). */
export function picturesShown(container: ParentNode = document.body): HTMLImageElement[] {
  return [...container.querySelectorAll('img')].filter((img) => img.getAttribute('alt') !== '' && img.getAttribute('src') && !isInaccessible(img));
}
