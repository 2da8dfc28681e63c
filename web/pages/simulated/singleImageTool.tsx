// The road of a simple one-picture tool (crop, colour adjust): one picture in, a short simulated
// run, the picture shown as the result; both kept in the page's session keys.
import { Button, Image, Typography } from 'antd';
import { useRef, useState } from 'react';
import { resetPage } from '../../shell/pageMemory';
import { sameRound, startOver } from '../../kits/generation/resetRounds';
import { toast } from '../../kits/generation/toast';
import { simulatedWait } from './shared';
import { useImageIntake, useSessionImage } from './useStagedImages';

export interface SingleImageToolOptions {
  pageKey: string;
  logTag: string;
  /** How long the simulated run takes. */
  runMs: number;
  doneText: string;
}

export function useSingleImageTool(o: SingleImageToolOptions) {
  const originalKey = `${o.pageKey}:originalImage`;
  const resultKey = `${o.pageKey}:resultImage`;
  const [original, setOriginal] = useSessionImage(originalKey);
  const [result, setResult] = useSessionImage(resultKey);
  const [generating, setGenerating] = useState(false);
  const { intake, intakeGallery } = useImageIntake(o.pageKey, o.logTag);

  const take = async (file: File | undefined) => {
    const url = await intake(file);
    if (url) {
      setOriginal(url);
      setResult('');
      toast('success', '图片上传成功');
    }
  };
  const takeFromGallery = async (url: string) => {
    const staged = await intakeGallery(url);
    if (staged) {
      setOriginal(staged);
      toast('success', '已从图库添加图片');
    }
  };
  const run = async () => {
    if (!original) {
      toast('warning', '请先上传图片');
      return;
    }
    const stillShown = sameRound(o.pageKey);
    setGenerating(true);
    await simulatedWait(o.runMs);
    // a reset meanwhile has emptied the page: the run shows nothing there
    if (!stillShown()) return;
    setResult(original);
    setGenerating(false);
    toast('success', o.doneText);
  };
  /** Forgets the picture, the result and the page's remembered settings; the page resets its own controls. */
  const resetImages = () => {
    startOver(o.pageKey);
    setOriginal('');
    setResult('');
    setGenerating(false);
    resetPage({ pageKeys: [o.pageKey], sessionKeys: [originalKey, resultKey] });
  };
  return { original, result, generating, take, takeFromGallery, run, resetImages };
}

/** The upload button and its hidden file input. */
export function UploadButton({ hasImage, testId, onFile }: { hasImage: boolean; testId: string; onFile: (f: File | undefined) => void }) {
  const input = useRef<HTMLInputElement | null>(null);
  return (
    <>
      <Button onClick={() => input.current?.click()}>{hasImage ? '更换图片' : '上传图片'}</Button>
      <input ref={input} type="file" accept="image/*" hidden data-testid={testId} onChange={(e) => onFile(e.target.files?.[0])} />
    </>
  );
}

export function ResultImage({ title, url }: { title: string; url: string }) {
  if (!url) return null;
  return (
    <div>
      <Typography.Text strong>{title}</Typography.Text>
      <div>
        <Image src={url} alt={title} style={{ maxHeight: 300 }} />
      </div>
    </div>
  );
}
