import { Button, Drawer, Input, List, Modal, Popconfirm, Select, Space, Typography } from 'antd';
import { useEffect, useState } from 'react';
import {
  TEMPLATE_FUNCTIONS,
  activeTemplateId,
  applyTemplate,
  createCustomTemplate,
  deleteCustomTemplate,
  findTemplateFunction,
  listTemplates,
  storeActiveAnalysisText,
  type StoredTemplate,
} from '../templateStore';
import { toast } from '../toast';
import { rejectionText } from '../../../services/rejectionText';

export interface TemplateManagerProps {
  open: boolean;
  onClose: () => void;
  /** called after anything that changes what the prompts read */
  onChanged: () => void;
}

export function TemplateManager({ open, onClose, onChanged }: TemplateManagerProps) {
  const [fnKey, setFnKey] = useState(TEMPLATE_FUNCTIONS[0].key);
  const [version, setVersion] = useState(0);
  const [selected, setSelected] = useState<string>('');
  const [editor, setEditor] = useState('');
  const [naming, setNaming] = useState<string | null>(null);
  const fn = findTemplateFunction(fnKey)!;
  const templates = listTemplates(fn);
  const active = activeTemplateId(fn);
  const refresh = () => {
    setVersion((v) => v + 1);
    onChanged();
  };

  useEffect(() => {
    if (!open) return;
    const current = listTemplates(fn).find((t) => t.id === activeTemplateId(fn)) ?? listTemplates(fn)[0];
    setSelected(current.id);
    setEditor(current.prompt);
    if (fn.group === 'analysis') {
      storeActiveAnalysisText(fn);
      onChanged();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, fnKey]);

  const load = (t: StoredTemplate) => {
    setSelected(t.id);
    setEditor(t.prompt);
  };

  const activate = (id: string, text: string) => {
    applyTemplate(fn, id, text);
    toast('success', '已设为当前使用');
    refresh();
  };

  return (
    <Drawer width={520} open={open} onClose={onClose} title={'提示词模板管理 — ' + fn.name} destroyOnClose>
      <Space direction="vertical" style={{ width: '100%' }} size={12} key={version}>
        <Select
          style={{ width: '100%' }}
          value={fnKey}
          onChange={(k: string) => setFnKey(k)}
          options={[
            {
              label: '— 分析 —',
              options: TEMPLATE_FUNCTIONS.filter((f) => f.group === 'analysis').map((f) => ({ value: f.key, label: f.name })),
            },
            {
              label: '— 品牌策略 —',
              options: TEMPLATE_FUNCTIONS.filter((f) => f.group === 'strategy').map((f) => ({ value: f.key, label: f.name })),
            },
          ]}
        />
        <Space>
          <Button onClick={() => setNaming('我的' + fn.name)}>新建</Button>
          <Button type="primary" disabled={!selected} onClick={() => activate(selected, editor)}>
            应用
          </Button>
        </Space>
        <List
          size="small"
          bordered
          dataSource={templates}
          renderItem={(t) => (
            <List.Item
              style={{ cursor: 'pointer', background: t.id === selected ? '#e6f4ff' : undefined }}
              onClick={() => load(t)}
              actions={
                t.id.startsWith('custom_')
                  ? [
                      <Popconfirm
                        key="del"
                        title={'删除模板「' + t.name + '」？'}
                        onConfirm={(e) => {
                          e?.stopPropagation();
                          deleteCustomTemplate(fn, t.id);
                          if (selected === t.id) load(listTemplates(fn)[0]);
                          refresh();
                        }}
                      >
                        <Typography.Link type="danger" onClick={(e) => e.stopPropagation()}>
                          删除
                        </Typography.Link>
                      </Popconfirm>,
                    ]
                  : []
              }
            >
              <Space>
                <span
                  role="radio"
                  aria-checked={t.id === active}
                  aria-label={'设为当前使用 ' + t.name}
                  title="设为当前使用"
                  onClick={(e) => {
                    e.stopPropagation();
                    load(t);
                    activate(t.id, t.id === selected ? editor : t.prompt);
                  }}
                  style={{
                    display: 'inline-block',
                    width: 10,
                    height: 10,
                    borderRadius: '50%',
                    border: '1px solid #1677ff',
                    background: t.id === active ? '#1677ff' : 'transparent',
                  }}
                />
                <span>{t.name}</span>
                {t.id.startsWith('sys_') && <Typography.Text type="secondary">系统</Typography.Text>}
              </Space>
            </List.Item>
          )}
        />
        <Input.TextArea rows={14} value={editor} onChange={(e) => setEditor(e.target.value)} aria-label="模板内容" />
      </Space>
      <Modal
        open={naming !== null}
        title="新建模板"
        onCancel={() => setNaming(null)}
        onOk={() => {
          try {
            const t = createCustomTemplate(fn, naming ?? '', editor);
            toast('success', '已创建自定义模板');
            setNaming(null);
            load(t);
            refresh();
          } catch (e) {
            toast('warning', rejectionText(e, String(e)));
          }
        }}
      >
        <Input value={naming ?? ''} onChange={(e) => setNaming(e.target.value)} aria-label="模板名称" />
      </Modal>
    </Drawer>
  );
}
