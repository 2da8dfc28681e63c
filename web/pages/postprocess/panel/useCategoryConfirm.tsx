// The works-category confirmation of the panel's saves, as a promise.
import { Modal, Select, Space } from 'antd';
import { useCallback, useState } from 'react';
import { DEFAULT_WORK_CATEGORY, WORK_CATEGORIES } from '../panelSave';

/** The chosen category, or null when cancelled; `dialog` is rendered by the panel. */
export function useCategoryConfirm() {
  const [ask, setAsk] = useState<{ count: number; resolve: (v: string | null) => void } | null>(null);
  const [category, setCategory] = useState<string>(DEFAULT_WORK_CATEGORY);
  const confirm = useCallback(
    (count: number) =>
      new Promise<string | null>((resolve) => {
        setCategory(DEFAULT_WORK_CATEGORY);
        setAsk({ count, resolve });
      }),
    [],
  );
  const close = (value: string | null) => {
    ask?.resolve(value);
    setAsk(null);
  };
  const dialog = (
    <Modal
      open={ask !== null}
      title={ask && ask.count > 1 ? `保存 ${ask.count} 张到作品库` : '保存到作品库'}
      okText="确定"
      cancelText="取消"
      onOk={() => close(category)}
      onCancel={() => close(null)}
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        <span>选择作品分类：</span>
        <Select aria-label="作品分类" value={category} onChange={setCategory} style={{ width: 200 }} options={WORK_CATEGORIES.map((c) => ({ value: c, label: c }))} />
      </Space>
    </Modal>
  );
  return { confirm, dialog };
}
