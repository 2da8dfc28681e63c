import type { CSSProperties, ReactNode } from 'react';

export interface ParameterSectionProps {
  title?: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  bordered?: boolean;
  extra?: ReactNode;
  className?: string;
  style?: CSSProperties;
}

export function ParameterSection({ title, icon, children, bordered = true, extra, className, style }: ParameterSectionProps) {
  return (
    <div
      className={className}
      style={{
        border: bordered ? '1px solid #f0f0f0' : 'none',
        borderRadius: 8,
        padding: bordered ? 12 : 0,
        marginBottom: 12,
        ...style,
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 8, gap: 8 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontWeight: 600 }}>
          {icon}
          {title}
        </div>
        {extra && <div>{extra}</div>}
      </div>
      <div>{children}</div>
    </div>
  );
}
