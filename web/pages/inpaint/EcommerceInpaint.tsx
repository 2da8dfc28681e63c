// 局部修复: hosts the shared inpaint editor, which paints the mask, submits the repair and saves
// the result; this page only brings the picture (uploaded or from the gallery).
import { QuestionCircleOutlined, ReloadOutlined, UploadOutlined } from '@ant-design/icons';
import { App as AntApp, Button, Space, Tooltip, Typography } from 'antd';
import { useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { ImageConstraintError, describeNormalizationFailure } from '../../services/tasks/referenceImage';
import { GalleryBrowser } from '../../kits/generation/gallerySlot';
import { HelpDialog } from '../../kits/generation/HelpDialog';
import { InpaintEditor } from '../../kits/gallery/inpaint/InpaintEditor';
import { INPAINT_HELP } from './help';

export function EcommerceInpaint() {
  const { message } = AntApp.useApp();
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const [imageUrl, setImageUrl] = useState('');
  const [originalFilePath, setOriginalFilePath] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  // A new editor starts with the default tool, brush and an empty prompt.
  const [editorRound, setEditorRound] = useState(0);
  const fileInput = useRef<HTMLInputElement>(null);

  const takeFile = async (file: File) => {
    if (!file.type.startsWith('image/')) {
      message.error('请选择图片文件（PNG/JPG/WebP）');
      return;
    }
    try {
      // no edge limit: the editor keeps the picture's own size
      setImageUrl(await fileToPngDataUrl(file));
      setOriginalFilePath(file.name);
    } catch (e) {
      message.error(e instanceof ImageConstraintError ? describeNormalizationFailure(e, file.name) : '图片读取失败，请重试');
    }
  };

  const clear = () => {
    setImageUrl('');
    setOriginalFilePath('');
  };

  // The page starts over in place: reloading the window would clear every page's memory at start
  // and drop a redraw in flight, whose result this editor saves itself.
  const reset = () => {
    clear();
    setHelpOpen(false);
    setEditorRound((n) => n + 1);
    resetPage({ sessionPrefixes: ['inpaint:'] });
  };

  return (
    <div data-testid="inpaint-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ height: 56, display: 'flex', alignItems: 'center', gap: 8 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          局部修复
        </Typography.Title>
        <Tooltip title="刷新页面（F5）">
          <Button type="text" aria-label="刷新页面（F5）" icon={<ReloadOutlined />} onClick={reset} />
        </Tooltip>
        <Tooltip title="查看帮助">
          <Button type="text" aria-label="查看帮助" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
        </Tooltip>
      </div>
      <Space>
        <Button icon={<UploadOutlined />} onClick={() => fileInput.current?.click()}>
          {imageUrl ? '更换图片' : '上传图片'}
        </Button>
        <Button onClick={clear} disabled={!imageUrl}>
          清除图片
        </Button>
        <input
          ref={fileInput}
          data-testid="inpaint-file"
          type="file"
          accept="image/png,image/jpeg,image/webp"
          style={{ display: 'none' }}
          onChange={(e) => {
            const f = e.target.files?.[0];
            e.target.value = '';
            if (f) void takeFile(f);
          }}
        />
      </Space>
      <div style={{ border: '1px solid #f0f0f0', borderRadius: 8, padding: 12, background: '#fff' }}>
        <InpaintEditor
          key={editorRound}
          imageUrl={imageUrl || undefined}
          originalFilePath={originalFilePath || undefined}
          onSaved={(result) => console.log('[EcommerceInpaint] 编辑结果已保存:', result)}
        />
      </div>
      <div style={{ minHeight: 360, height: 480 }}>
        <GalleryBrowser
          rootPath={rootPath || undefined}
          currentFunctionDir="jubu-xiufu"
          height="100%"
          onEditImage={(url: string, absolutePath?: string) => {
            setImageUrl(url);
            setOriginalFilePath(absolutePath ?? '');
          }}
        />
      </div>
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={INPAINT_HELP} width={600} />
    </div>
  );
}

export default EcommerceInpaint;
