// "提示词模板管理": server templates by function and option, plus the seller's own ones per
// pair; the template in use is handed to the page at once and on every change.
import { DeleteOutlined } from '@ant-design/icons';
import { Button, Drawer, Empty, Input, List, Popconfirm, Select, Space, Tag, Typography } from 'antd';
import { useCallback, useEffect, useState } from 'react';
import logoUrl from '../../../shell/assets/logo.png';
import { toast } from '../../../kits/generation/toast';
import { detailTemplateApi, type DrawerFunction, type DrawerOption, type DrawerTemplate } from './drawerApi';
import { drawerList, editedPrompt, fromServer, templateInUse, templateToEdit } from './drawerList';
import {
  createUserTemplate,
  deleteUserTemplate,
  readChosenTemplateId,
  readUserTemplates,
  updateUserTemplate,
  writeChosenTemplateId,
} from './userTemplates';
import { rejectionText } from '../../../services/rejectionText';

export interface TemplateDrawerProps {
  open: boolean;
  onClose: () => void;
  onActiveChange: (functionKey: string, optionKey: string, prompt: string, negativePrompt: string) => void;
}

export function TemplateDrawer({ open, onClose, onActiveChange }: TemplateDrawerProps) {
  const [functions, setFunctions] = useState<DrawerFunction[]>([]);
  const [functionKey, setFunctionKey] = useState('');
  const [options, setOptions] = useState<DrawerOption[]>([]);
  const [optionKey, setOptionKey] = useState('');
  const [list, setList] = useState<DrawerTemplate[]>([]);
  const [inUseId, setInUseId] = useState<string>('');
  const [editing, setEditing] = useState<DrawerTemplate | undefined>();
  const [prompt, setPrompt] = useState('');
  const [negative, setNegative] = useState('');

  useEffect(() => {
    if (!open) return;
    detailTemplateApi
      .functions()
      .then((answer) => {
        const items = Array.isArray(answer?.items) ? answer.items : [];
        if (answer?.success && items.length > 0) {
          setFunctions(items);
          setFunctionKey(items[0].functionKey);
        } else console.warn('[TemplateDrawer] no functions returned:', answer);
      })
      .catch((e) => console.warn('[TemplateDrawer] 加载功能项失败:', e));
  }, [open]);

  useEffect(() => {
    setOptionKey('');
    setOptions([]);
    setList([]);
    setEditing(undefined);
    setPrompt('');
    setNegative('');
    if (!functionKey) return;
    detailTemplateApi
      .options(functionKey)
      .then((answer) => {
        const items = Array.isArray(answer?.options) ? answer.options : [];
        if (answer?.success && items.length > 0) {
          setOptions(items);
          setOptionKey(items[0].optionKey);
        }
      })
      .catch((e) => console.warn('[TemplateDrawer] 加载选项失败:', e));
  }, [functionKey]);

  const edit = useCallback(
    (t: DrawerTemplate | undefined, f = functionKey, o = optionKey) => {
      const p = editedPrompt(t, o);
      const n = t?.negativePrompt ?? '';
      setEditing(t);
      setPrompt(p);
      setNegative(n);
      onActiveChange(f, o, p, n);
    },
    [functionKey, optionKey, onActiveChange],
  );

  const reload = useCallback(
    async (f: string, o: string, editKey?: string | 'first') => {
      try {
        const answer = await detailTemplateApi.templates(f, o);
        if (!answer?.success) return;
        const server = (Array.isArray(answer.templates) ? answer.templates : []).map((t) => fromServer(t as DrawerTemplate & Record<string, unknown>));
        const next = drawerList(server, readUserTemplates(f, o), o);
        const inUse = templateInUse(next, readChosenTemplateId(f, o), answer.activeTemplateId);
        setList(next);
        setInUseId(inUse ? inUse.templateKey || String(inUse.id) : '');
        const target = editKey === 'first' ? next[0] : editKey ? next.find((t) => t.templateKey === editKey) : templateToEdit(next, inUse);
        edit(target, f, o);
      } catch (e) {
        console.warn('[TemplateDrawer] 加载模板失败:', e);
      }
    },
    [edit],
  );

  useEffect(() => {
    if (functionKey && optionKey) void reload(functionKey, optionKey);
  }, [functionKey, optionKey, reload]);

  const rowKey = (t: DrawerTemplate) => t.templateKey || String(t.id);

  const markInUse = (t: DrawerTemplate) => {
    if (rowKey(t) === inUseId) return;
    if (t.id > 0) {
      try {
        writeChosenTemplateId(functionKey, optionKey, t.id);
        setInUseId(rowKey(t));
        toast('success', '已设为当前使用');
        edit(t);
      } catch {
        toast('error', '设置失败');
      }
    } else setInUseId(rowKey(t));
  };

  const create = async () => {
    if (!prompt.trim()) {
      toast('warning', '提示词内容不能为空');
      return;
    }
    const name = window.prompt('请输入自定义模板名称：', `我的${optionKey}`);
    if (!name) return;
    try {
      const created = createUserTemplate(functionKey, optionKey, name, prompt, negative);
      await reload(functionKey, optionKey, created.id);
      toast('success', '已创建自定义模板');
    } catch (e) {
      toast('error', rejectionText(e, '创建失败'));
    }
  };

  const save = async () => {
    if (!editing || editing.isSystem) {
      await create();
      return;
    }
    try {
      updateUserTemplate(functionKey, optionKey, editing.templateKey, prompt, negative);
      await reload(functionKey, optionKey, editing.templateKey);
      onActiveChange(functionKey, optionKey, prompt, negative);
      toast('success', '已保存');
    } catch (e) {
      toast('error', rejectionText(e, '保存失败'));
    }
  };

  const remove = async (t: DrawerTemplate) => {
    try {
      deleteUserTemplate(functionKey, optionKey, t.templateKey);
      await reload(functionKey, optionKey, 'first');
      toast('success', '已删除');
    } catch (e) {
      toast('error', rejectionText(e, '删除失败'));
    }
  };

  return (
    <Drawer title="提示词模板管理" width={520} open={open} onClose={onClose} destroyOnClose>
      <Space direction="vertical" style={{ width: '100%' }} size="middle">
        <Space wrap>
          <Select
            data-testid="drawer-function"
            style={{ width: 200 }}
            value={functionKey || undefined}
            options={functions.map((f) => ({ value: f.functionKey, label: f.functionName }))}
            onChange={setFunctionKey}
          />
          <Select
            data-testid="drawer-option"
            style={{ width: 200 }}
            value={optionKey || undefined}
            options={options.map((o) => ({ value: o.optionKey, label: o.optionName }))}
            onChange={setOptionKey}
          />
        </Space>
        {!functionKey || !optionKey ? (
          <Empty description="请选择功能项和选项" />
        ) : (
          <>
            <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
              <Typography.Text strong>模板列表</Typography.Text>
              <Button size="small" onClick={() => void create()}>
                新建
              </Button>
            </div>
            {list.length === 0 ? (
              <Empty description="暂无模板" />
            ) : (
              <List
                size="small"
                bordered
                data-testid="drawer-templates"
                dataSource={list}
                renderItem={(t) => {
                  const inUse = rowKey(t) === inUseId;
                  return (
                    <List.Item
                      style={{ cursor: 'pointer', background: editing && rowKey(editing) === rowKey(t) ? '#e6f4ff' : undefined }}
                      onClick={() => edit(t)}
                      actions={
                        t.isSystem
                          ? []
                          : [
                              <Popconfirm key="del" title="确认删除此自定义模板？" okText="删除" cancelText="取消" onConfirm={() => void remove(t)}>
                                <Button size="small" type="text" danger icon={<DeleteOutlined />} onClick={(e) => e.stopPropagation()} />
                              </Popconfirm>,
                            ]
                      }
                    >
                      <Space>
                        <span
                          role="button"
                          title={inUse ? '当前使用中' : '点击设为使用'}
                          onClick={(e) => {
                            e.stopPropagation();
                            markInUse(t);
                          }}
                          style={{ display: 'inline-block', width: 12, height: 12, borderRadius: 6, border: '2px solid #1677ff', background: inUse ? '#1677ff' : 'transparent' }}
                        />
                        {t.isSystem ? <img src={logoUrl} alt="" width={14} height={14} /> : <Tag color="green">自</Tag>}
                        <span>{t.templateName}</span>
                        {!t.isSystem && t.version > 1 && <Typography.Text type="secondary">(v{t.version})</Typography.Text>}
                      </Space>
                    </List.Item>
                  );
                }}
              />
            )}
            <div>
              <div style={{ display: 'flex', justifyContent: 'space-between' }}>
                <Typography.Text strong>提示词内容</Typography.Text>
                {editing && !editing.isSystem && <Typography.Text type="secondary">最后编辑: {editing.updatedAt ? editing.updatedAt.slice(0, 10) : '—'}</Typography.Text>}
              </div>
              <Input.TextArea data-testid="drawer-prompt" value={prompt} onChange={(e) => setPrompt(e.target.value)} placeholder="选择模板查看提示词内容..." style={{ minHeight: 200 }} autoSize={{ minRows: 8 }} />
            </div>
            <div>
              <Typography.Text strong>负面提示词（可选）</Typography.Text>
              <Input.TextArea value={negative} onChange={(e) => setNegative(e.target.value)} placeholder="负面提示词..." rows={3} />
            </div>
            <Button type="primary" onClick={() => void save()}>
              保存修改
            </Button>
          </>
        )}
      </Space>
    </Drawer>
  );
}

export default TemplateDrawer;
