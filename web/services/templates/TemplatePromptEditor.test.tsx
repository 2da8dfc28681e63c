import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import '../testing/domShims';
import { TemplatePromptEditor } from './TemplatePromptEditor';
import { addCustomTemplate, getDefaultTemplateContent, listCustomTemplates, type FeatureTemplate } from './featureTemplateStore';

const system: FeatureTemplate = {
  id: 'sys_1', featureKey: 'f', name: '标准白底（系统）', content: '系统内容', systemPrompt: 'SP', source: 'system', isDefault: false, createdAt: '', updatedAt: '',
};

function Harness({ onTemplate }: { onTemplate?: (id?: string) => void }) {
  const [prompt, setPrompt] = useState('');
  const [selected, setSelected] = useState<string | undefined>();
  const [templates, setTemplates] = useState<FeatureTemplate[]>(() => [...listCustomTemplates('f'), system]);
  return (
    <>
      <TemplatePromptEditor
        featureKey="f"
        templates={templates}
        selectedTemplateId={selected}
        prompt={prompt}
        onPromptChange={setPrompt}
        onTemplateChange={(id) => {
          setSelected(id);
          onTemplate?.(id);
        }}
        onTemplatesChanged={() => setTemplates([...listCustomTemplates('f'), system])}
      />
      <output data-testid="prompt">{prompt}</output>
    </>
  );
}

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

function pick(label: string) {
  fireEvent.mouseDown(screen.getByRole('combobox'));
  const option = screen.getAllByText(label).find((e) => e.closest('.ant-select-item-option'));
  fireEvent.click(option!);
}

describe('TemplatePromptEditor', () => {
  it('puts a chosen template into the prompt, saves a copy and marks a default', async () => {
    render(<Harness />);
    expect(screen.getByRole('button', { name: '管理(0)' }).hasAttribute('disabled')).toBe(true);
    pick('标准白底（系统）');
    expect(screen.getByTestId('prompt').textContent).toBe('系统内容');
    expect(screen.getByText('系统模板')).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText('输入提示词...'), { target: { value: '改过的内容' } });
    expect(screen.getByText('系统模板 · 已修改')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '保存为模板' }));
    const name = (await screen.findByPlaceholderText('如：标准白底图v2')) as HTMLInputElement;
    expect(name.value).toBe('标准白底');
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: /OK|确\s?定/ }));
    await screen.findByText('自定义模板「标准白底」已保存');
    expect(listCustomTemplates('f')).toMatchObject([{ name: '标准白底', content: '改过的内容', systemPrompt: 'SP' }]);
    expect(screen.getByRole('button', { name: '管理(1)' }).hasAttribute('disabled')).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: '设为默认模板' }));
    await screen.findByText('已设为默认模板');
    expect(getDefaultTemplateContent('f', [system])).toBe('系统内容');
    expect(screen.getByRole('button', { name: '设为默认模板' }).hasAttribute('disabled')).toBe(true);
  });

  it('deleting the selected custom template selects the first other one', async () => {
    const own = addCustomTemplate('f', '我的', '我的内容');
    const onTemplate = vi.fn();
    render(<Harness onTemplate={onTemplate} />);
    pick('我的');
    expect(onTemplate).toHaveBeenLastCalledWith(own.id);
    fireEvent.click(screen.getByRole('button', { name: '管理(1)' }));
    fireEvent.click(await screen.findByRole('button', { name: '删除模板' }));
    fireEvent.click(await screen.findByRole('button', { name: /OK|确\s?定/ }));
    await waitFor(() => expect(onTemplate).toHaveBeenLastCalledWith('sys_1'));
    expect(screen.getByTestId('prompt').textContent).toBe('系统内容');
    expect(listCustomTemplates('f')).toEqual([]);
  });

  it('shows the empty hint without templates', () => {
    render(<TemplatePromptEditor featureKey="g" templates={[]} prompt="" onPromptChange={() => {}} />);
    expect(screen.getByText('暂无模板，可创建')).toBeTruthy();
    expect(screen.getByRole('button', { name: '保存为模板' }).hasAttribute('disabled')).toBe(true);
  });
});
