// 详情页文字: detail-page copy from one product picture and optional text.
import { DeleteOutlined, InboxOutlined } from '@ant-design/icons';
import { Button, Input, Space, Switch, Typography } from 'antd';
import { useEffect, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { consumeNavReload } from '../../shell/pageMemory';
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { useShownAgain } from '../../services/files/useShownAgain';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { EcommerceLayout } from '../../kits/generation/EcommerceLayout';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { detailTextFileName, generateDetailText } from './detailText';
import { rejectionText } from '../../services/rejectionText';

const IMAGE_KEY = 'detailText:productImage';

export function DetailText() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const outputLanguage = useStore((s) => s.outputLanguage);
  const [image, setImage] = useState(() => {
    if (consumeNavReload()) {
      sessionStorage.removeItem(IMAGE_KEY);
      return '';
    }
    const stored = sessionStorage.getItem(IMAGE_KEY);
    return outlivesPage(stored) ? stored : '';
  });
  // Stored by the staged file's path (an object address dies with the page), read again on a new load.
  useShownAgain([image], rootPath, (shownOf) => setImage((cur) => shownOf(cur) ?? ''));
  const [file, setFile] = useState<File | null>(null);
  const [textContent, setTextContent] = useState('');
  const [supplementaryMode, setSupplementaryMode] = useState(true);
  const [generated, setGenerated] = useState('');
  const generateRun = useOneRun('detail-text', 'generate');
  const loading = generateRun.busy;
  const [expanded, setExpanded] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const kept = keptAddress(image);
    if (kept) sessionStorage.setItem(IMAGE_KEY, kept);
    else sessionStorage.removeItem(IMAGE_KEY);
  }, [image]);

  const takeFile = async (f: File) => {
    if (!f.type.startsWith('image/')) return toast('error', '只能上传图片文件');
    try {
      const dataUrl = await fileToPngDataUrl(f, 2048);
      setImage(await normalizeToPersistableUrl(dataUrl, f, rootPath, 'detail-text'));
      setFile(f);
      toast('success', '商品图片上传成功');
    } catch (e) {
      toast('error', (e instanceof Error && e.message) || '上传失败，请重试');
    }
  };

  const onGenerate = () =>
    generateRun.run(async () => {
      if (!image) return toast('error', '请先上传商品图片');
      const outcome = await generateDetailText({ file, imageUrl: image, textContent, supplementaryMode, outputLanguage });
      if (outcome.kind === 'error') return toast('error', outcome.notice);
      setGenerated(outcome.text);
      toast(outcome.kind === 'success' ? 'success' : 'warning', outcome.notice);
    });

  const saveToWorks = async () => {
    if (!rootPath) return toast('error', '请先选择项目目录');
    try {
      await ProjectFolderService.saveFile(rootPath, 'works/其它', detailTextFileName(), new TextEncoder().encode(generated), { neverOverwrite: true });
      toast('success', '已保存到作品库');
    } catch (e) {
      toast('error', '保存失败: ' + rejectionText(e, String(e)));
    }
  };

  const operation = (
    <Space direction="vertical" style={{ width: '100%' }} data-testid="detail-text-panel">
      <div>
        <Typography.Text strong>商品图片</Typography.Text> <span style={{ color: '#ff4d4f' }}>*</span>
        <span style={{ color: '#888' }}>（必填，用于分析商品特征）</span>
      </div>
      <div
        onClick={() => picker.current?.click()}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          const f = e.dataTransfer.files[0];
          if (f) void takeFile(f);
        }}
        style={{ border: '1px dashed #d9d9d9', borderRadius: 8, minHeight: 150, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', position: 'relative' }}
      >
        {image ? (
          <>
            <img src={image} alt="" style={{ maxWidth: '100%', maxHeight: 220 }} />
            <Button size="small" danger icon={<DeleteOutlined />} style={{ position: 'absolute', top: 4, right: 4 }} onClick={(e) => (e.stopPropagation(), setImage(''), setFile(null))} />
          </>
        ) : (
          <Space direction="vertical" align="center">
            <InboxOutlined style={{ fontSize: 28, color: '#999' }} />
            <span>点击或拖拽上传商品图片</span>
            <span style={{ color: '#999', fontSize: 12 }}>也可从下方「图库」右键 → 发送到参考图 添加</span>
          </Space>
        )}
      </div>
      <input ref={picker} type="file" accept="image/*" style={{ display: 'none' }} onChange={(e) => {
        const f = e.target.files?.[0];
        e.target.value = '';
        if (f) void takeFile(f);
      }} />
      <div>
        <Typography.Text strong>文字内容</Typography.Text> <span style={{ color: '#888' }}>（选填）</span>
      </div>
      <Input.TextArea rows={4} value={textContent} onChange={(e) => setTextContent(e.target.value)} placeholder="输入商品描述、品牌故事、使用说明等信息，AI将根据此内容生成详情页文字" data-testid="detail-text-content" />
      <Space>
        <Switch checked={supplementaryMode} onChange={setSupplementaryMode} />
        <span>补充说明模式</span>
      </Space>
      <div style={{ color: '#888', fontSize: 12 }}>
        {supplementaryMode ? '开启：您输入的文字将作为AI生成的补充参考' : '关闭：您输入的文字将直接作为最终详情页文字'}
      </div>
      <div>输出语言：{outputLanguage === 'zh' ? '中文' : 'English'}</div>
    </Space>
  );
  const mainButton = (
    <Button type="primary" block loading={loading} disabled={!image} onClick={() => void onGenerate()} data-testid="detail-text-generate">
      生成详情页文字
    </Button>
  );

  const preview = generated ? (
    <div data-testid="detail-text-result">
      <Typography.Paragraph ellipsis={expanded ? false : { rows: 10, expandable: true, symbol: '展开', onExpand: () => setExpanded(true) }} style={{ whiteSpace: 'pre-wrap' }}>
        {generated}
      </Typography.Paragraph>
      <Space>
        <Button onClick={() => void navigator.clipboard?.writeText(generated).then(() => toast('success', '已复制到剪贴板'))}>复制文字</Button>
        <Button type="primary" onClick={() => void saveToWorks()} data-testid="detail-text-save">保存到作品库</Button>
      </Space>
    </div>
  ) : (
    <div style={{ color: '#999', padding: 24, textAlign: 'center' }}>上传商品图片并设置参数后，点击「生成详情页文字」按钮</div>
  );

  return (
    <EcommerceLayout
      title="详情页文字"
      description="根据商品图片和文字内容，AI生成详情页描述文字"
      featureTag="详情页文字"
      hideMaterialsSection
      loading={loading}
      tutorialPanel={
        <div>
          <Typography.Text strong>使用教程</Typography.Text>
          <ol style={{ paddingLeft: 18, margin: '6px 0' }}>
            <li>1. 上传商品主图（必填，支持点击/拖拽/图库三种方式）</li>
            <li>2. 输入文字内容作为参考（选填）</li>
            <li>3. 选择补充说明模式</li>
            <li>4. 点击生成按钮获取详情页文字</li>
          </ol>
        </div>
      }
      statusBar={<span>{generated ? '✓ 文字生成完成' : loading ? '生成中...' : image ? '已上传商品图 1张' : ''}</span>}
      actionArea={mainButton}
      operationPanel={operation}
      previewPanel={preview}
      rootPath={rootPath}
      galleryPanel={
        rootPath ? (
          <GalleryBrowser
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir="xiangqing-wenan"
            height="35vh"
            onSendToReference={(url: string) => {
              setImage(url);
              setFile(null);
              toast('success', '已从图库添加商品图片');
            }}
          />
        ) : undefined
      }
    />
  );
}

export default DetailText;
