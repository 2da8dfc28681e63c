// A page's help text in a dialog, rendered line by line: "# " title, "## " subtitle,
// "- " list item, a line "**Q: …**" as a bold question, an empty line as a break, anything else
// as a paragraph. Text in backticks shows as inline code.
import { Modal, Typography } from 'antd';
import type { ReactNode } from 'react';

function inline(text: string): ReactNode {
  if (!text.includes('`')) return text;
  return text.split(/`([^`]+)`/).map((part, i) => (i % 2 === 1 ? <code key={i}>{part}</code> : part));
}

export function HelpLines({ text }: { text: string }) {
  return (
    <div data-testid="help-lines">
      {text.split('\n').map((line, i) => {
        if (line.startsWith('## ')) return <Typography.Title key={i} level={5} style={{ marginTop: 12 }}>{inline(line.slice(3))}</Typography.Title>;
        if (line.startsWith('# ')) return <Typography.Title key={i} level={4}>{line.slice(2)}</Typography.Title>;
        if (line.startsWith('**Q:')) return <p key={i} style={{ margin: '8px 0 2px' }}><strong>{line.replace(/^\*\*|\*\*$/g, '')}</strong></p>;
        if (line.startsWith('- ')) return <li key={i} style={{ marginLeft: 18 }}>{inline(line.slice(2))}</li>;
        if (line.trim() === '') return <br key={i} />;
        return <p key={i} style={{ margin: '4px 0' }}>{inline(line)}</p>;
      })}
    </div>
  );
}

export interface HelpDialogProps {
  open: boolean;
  onClose: () => void;
  text: string;
  width?: number;
  title?: string;
  footer?: ReactNode;
}

// A help text longer than the window scrolls inside the dialog, which stays in the window.
const HELP_BODY = { maxHeight: 'calc(100vh - 260px)', overflowY: 'auto' as const };

export function HelpDialog({ open, onClose, text, width = 620, title = '帮助', footer = null }: HelpDialogProps) {
  return (
    <Modal open={open} title={title} width={width} onCancel={onClose} footer={footer} destroyOnClose styles={{ body: HELP_BODY }}>
      <HelpLines text={text} />
    </Modal>
  );
}
