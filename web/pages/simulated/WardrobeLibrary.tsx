// 服饰库: a fixed list of wardrobe items with a name search and filter chips.
import { SkinOutlined } from '@ant-design/icons';
import { Button, Card, Input, Modal, Space, Tag, Typography } from 'antd';
import { useMemo, useRef, useState } from 'react';
import { toast } from '../../kits/generation/toast';
import { WARDROBE_HELP } from './helpTexts';
import { SimulatedLayout } from './SimulatedLayout';
import { isImage } from './shared';

export const WARDROBE_ITEMS = [
  { id: 'w1', name: '春季连衣裙-01' },
  { id: 'w2', name: '夏季T恤-01' },
  { id: 'w3', name: '秋季外套-01' },
  { id: 'w4', name: '冬季羽绒服-01' },
  { id: 'w5', name: '手提包-01' },
  { id: 'w6', name: '背包-01' },
  { id: 'w7', name: '口红-01' },
  { id: 'w8', name: '眼影盘-01' },
];
const CHIP_GROUPS: [string, string[]][] = [
  ['分类', ['全部', '服装', '化妆品', '包包', '配饰']],
  ['颜色', ['红色', '蓝色', '绿色', '黑色', '白色', '粉色', '黄色', '紫色']],
  ['季节', ['春', '夏', '秋', '冬']],
  ['风格', ['休闲', '正式', '运动', '时尚', '复古', '简约']],
];

export function filterWardrobe(query: string) {
  const q = query.trim().toLowerCase();
  return q ? WARDROBE_ITEMS.filter((i) => i.name.toLowerCase().includes(q)) : WARDROBE_ITEMS;
}

export function WardrobeLibrary() {
  const [query, setQuery] = useState('');
  const [chips, setChips] = useState<Set<string>>(new Set(['分类:全部']));
  const [previewItem, setPreviewItem] = useState<(typeof WARDROBE_ITEMS)[number] | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  const items = useMemo(() => filterWardrobe(query), [query]);

  const toggle = (key: string) =>
    setChips((old) => {
      const next = new Set(old);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Input.Search aria-label="搜索服饰名称" placeholder="搜索服饰名称" allowClear value={query} onChange={(e) => setQuery(e.target.value)} />
      {CHIP_GROUPS.map(([group, values]) => (
        <div key={group}>
          <span style={{ fontSize: 12, color: '#888', marginRight: 6 }}>{group}</span>
          {values.map((v) => (
            <Tag.CheckableTag key={v} checked={chips.has(`${group}:${v}`)} onChange={() => toggle(`${group}:${v}`)}>
              {v}
            </Tag.CheckableTag>
          ))}
        </div>
      ))}
      <Button onClick={() => input.current?.click()}>上传商品图</Button>
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        data-testid="wardrobe-file"
        onChange={(e) => {
          const f = e.target.files?.[0];
          if (isImage(f)) toast('success', '商品图片上传成功');
          else toast('error', '只能上传图片文件');
        }}
      />
    </Space>
  );

  const preview = (
    <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 8 }}>
      {items.map((item) => (
        <Card
          key={item.id}
          size="small"
          hoverable
          data-testid="wardrobe-item"
          onClick={() => toast('success', `已选择：${item.name}`)}
          actions={[
            <span
              key="preview"
              onClick={(e) => {
                e.stopPropagation();
                setPreviewItem(item);
              }}
            >
              预览
            </span>,
          ]}
        >
          <div style={{ height: 80, display: 'flex', alignItems: 'center', justifyContent: 'center', background: '#fafafa', fontSize: 28, color: '#bbb' }}>
            <SkinOutlined />
          </div>
          <Typography.Text style={{ fontSize: 12 }}>{item.name}</Typography.Text>
        </Card>
      ))}
      {items.length === 0 && <Typography.Text type="secondary">没有匹配的服饰</Typography.Text>}
    </div>
  );

  return (
    <>
      <SimulatedLayout
        title="服饰库"
        description="集中管理试穿与搭配用的服装、包袋、配饰和美妆单品。"
        tutorial="搜索或用标签整理单品 → 点击单品选中 → 可上传新的商品图。"
        help={WARDROBE_HELP}
        galleryKey="shengcheng-mote"
        onReset={() => {
          setQuery('');
          setChips(new Set(['分类:全部']));
        }}
        busy={false}
        statusText={`共 ${items.length} 件`}
        operation={operation}
        preview={preview}
      />
      <Modal open={previewItem !== null} width={600} footer={null} title={previewItem?.name} onCancel={() => setPreviewItem(null)}>
        <div style={{ height: 320, display: 'flex', alignItems: 'center', justifyContent: 'center', background: '#fafafa', fontSize: 64, color: '#bbb' }}>
          <SkinOutlined />
        </div>
      </Modal>
    </>
  );
}

export default WardrobeLibrary;
