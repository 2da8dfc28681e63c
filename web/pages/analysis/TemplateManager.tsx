// 管理模板: save the current prompt as a custom analysis template, and rename, rewrite, make
// default or delete the custom ones.
import { Button, Input, List, Modal, Space } from 'antd';
import { useState } from 'react';
import {
  addCustomTemplate,
  deleteCustomTemplate,
  setDefaultFeatureTemplate,
  updateCustomTemplate,
  type FeatureTemplate,
} from '../../services/templates/featureTemplateStore';
import { toast } from '../../kits/generation/toast';
import { FEATURE_KEY } from './imageAnalysis';

export interface TemplateManagerProps {
  open: boolean;
  onClose: () => void;
  /** Every template the page lists; only the custom ones can be managed. */
  templates: FeatureTemplate[];
  /** The prompt box's text: what "添加" saves. */
  prompt: string;
  /** A template was added here (the page selects it). */
  onAdded: (t: FeatureTemplate) => void;
  /** The stored templates changed (the page reloads its list). */
  onChanged: () => void;
}

interface Draft {
  id: string;
  name: string;
  content: string;
}

export function TemplateManager({ open, onClose, templates, prompt, onAdded, onChanged }: TemplateManagerProps) {
  const [newName, setNewName] = useState('');
  const [draft, setDraft] = useState<Draft | null>(null);
  const custom = templates.filter((t) => t.source === 'custom');

  const add = () => {
    const name = newName.trim();
    if (custom.some((t) => t.name === name)) return toast('error', `模板「${name}」已存在`);
    const t = addCustomTemplate(FEATURE_KEY, name, prompt);
    setNewName('');
    toast('success', `自定义模板「${name}」已保存`);
    onAdded(t);
    onChanged();
  };

  const save = () => {
    if (!draft) return;
    const name = draft.name.trim();
    if (!name) return toast('error', '请输入模板名称');
    // The template may have been deleted meanwhile (another window): keep the seller's text.
    if (updateCustomTemplate(FEATURE_KEY, draft.id, { name, content: draft.content })) toast('success', '模板已更新');
    else {
      addCustomTemplate(FEATURE_KEY, name, draft.content);
      toast('success', '模板已创建');
    }
    setDraft(null);
    onChanged();
  };

  const close = () => {
    setDraft(null);
    onClose();
  };

  return (
    <Modal open={open} width={520} title="管理模板" footer={null} onCancel={close}>
      <Space.Compact style={{ width: '100%', marginBottom: 12 }}>
        <Input placeholder="输入模板名称" value={newName} onChange={(e) => setNewName(e.target.value)} />
        <Button type="primary" disabled={!newName.trim() || !prompt.trim()} onClick={add}>
          添加
        </Button>
      </Space.Compact>
      <List
        size="small"
        dataSource={custom}
        renderItem={(t) =>
          draft?.id === t.id ? (
            <List.Item key={t.id} data-testid="template-editor">
              <div style={{ width: '100%' }}>
                <div style={{ marginBottom: 4 }}>模板名称</div>
                <Input aria-label="模板名称" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
                <div style={{ margin: '8px 0 4px' }}>提示词内容</div>
                <Input.TextArea aria-label="提示词内容" rows={6} value={draft.content} onChange={(e) => setDraft({ ...draft, content: e.target.value })} />
                <Space style={{ marginTop: 8 }}>
                  <Button type="primary" size="small" onClick={save}>
                    保存
                  </Button>
                  <Button size="small" onClick={() => setDraft(null)}>
                    取消
                  </Button>
                </Space>
              </div>
            </List.Item>
          ) : (
            <List.Item
              key={t.id}
              actions={[
                t.isDefault ? (
                  <span key="d">当前默认</span>
                ) : (
                  <a key="d" onClick={() => (setDefaultFeatureTemplate(FEATURE_KEY, t.id), toast('success', '已设为默认'), onChanged())}>
                    设为默认
                  </a>
                ),
                <a key="e" onClick={() => setDraft({ id: t.id, name: t.name, content: t.content })}>
                  编辑
                </a>,
                <a
                  key="x"
                  onClick={() =>
                    Modal.confirm({
                      title: '确认删除此模板？',
                      onOk: () => {
                        deleteCustomTemplate(FEATURE_KEY, t.id);
                        if (draft?.id === t.id) setDraft(null);
                        toast('success', '已删除');
                        onChanged();
                      },
                    })
                  }
                >
                  删除
                </a>,
              ]}
            >
              {t.name}
            </List.Item>
          )
        }
      />
    </Modal>
  );
}
