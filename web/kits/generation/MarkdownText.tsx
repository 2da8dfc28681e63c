// Model and shop text rendered as Markdown. Raw HTML is never rendered (the page sits next to
// the command bridge), and only web links survive; they open in the system browser.
import type { AnchorHTMLAttributes, ReactNode } from 'react';
import Markdown from 'react-markdown';
import { openExternal } from '../../shell/openExternal';

export const isWebLink = (href: string | undefined | null): href is string => !!href && /^https?:\/\//i.test(href.trim());

const keepWebLinks = (url: string) => (isWebLink(url) ? url : '');

function OutsideLink({ href, children }: AnchorHTMLAttributes<HTMLAnchorElement> & { children?: ReactNode }) {
  if (!isWebLink(href)) return <span>{children}</span>;
  return (
    <a
      href={href}
      rel="noopener noreferrer"
      onClick={(e) => {
        e.preventDefault();
        void openExternal(href);
      }}
    >
      {children}
    </a>
  );
}

export function MarkdownText({ text, className = 'gallery-markdown' }: { text: string; className?: string }) {
  return (
    <div className={className} data-testid="markdown-preview">
      <Markdown skipHtml urlTransform={keepWebLinks} components={{ a: OutsideLink, img: () => null }}>
        {text}
      </Markdown>
    </div>
  );
}
