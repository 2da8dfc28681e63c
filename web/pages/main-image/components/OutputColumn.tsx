import { CheckCircleFilled, CloseCircleFilled, ExclamationCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Checkbox, Empty, Input, Space, Spin, Switch, Tag, Typography } from 'antd';
import { useEffect, useState } from 'react';
import { ModelSelect } from '../../../services/models/ModelSelect';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { getModelOption } from '../../../services/models/modelsConfig';
import { getLocalFileUrl } from '../../../services/files/displayUrl';
import { isDesktopShell } from '../../../services/hostKit';
import { GlobalSizeSelector, type SizeSelection } from '../../../kits/generation/GlobalSizeSelector';
import { AdvancedOptionsPanel } from '../../../kits/generation/AdvancedOptionsPanel';
import { ActionArea, countRuns, runCountsText } from '../../../kits/generation/ActionArea';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';
import type { AdvancedOptions } from '../../../kits/generation/advancedOptions';
import { getAbStrategy } from '../prompts/vocabulary';
import type { OutputSettings, ResultEntry } from '../state';
import { BalanceShortNote, balanceShort } from '../../../kits/generation/BalanceShort';
import { MULTI_SIZE_CHOICES, toggleRatio } from './sizeChoices';


/** The address a result is shown from: the saved file on the desktop, else its URL. */
export function useResultUrl(entry: ResultEntry | undefined): string {
  const [url, setUrl] = useState(entry?.url ?? '');
  useEffect(() => {
    let alive = true;
    setUrl(entry?.url ?? '');
    if (entry?.localPath && isDesktopShell()) {
      getLocalFileUrl(entry.localPath)
        .then((u) => alive && u && setUrl(u))
        .catch(() => {
          /* the remote address stays */
        });
    }
    return () => {
      alive = false;
    };
  }, [entry?.url, entry?.localPath]);
  return url;
}

/** A finished picture: saved, or shown while its file waits with the saver. */
const isShown = (entry: ResultEntry | undefined) => entry?.status === 'success' || entry?.status === 'unsaved';

function ResultThumb({ entry, selected, onClick }: { entry: ResultEntry; selected: boolean; onClick: () => void }) {
  const url = useResultUrl(entry);
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="result-thumb"
      onClick={onClick}
      onKeyDown={(e) => e.key === 'Enter' && onClick()}
      title={entry.label}
      style={{ border: '2px solid ' + (selected ? '#1677ff' : '#f0f0f0'), borderRadius: 6, overflow: 'hidden', cursor: 'pointer' }}
    >
      <div style={{ aspectRatio: '1 / 1', background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        {isShown(entry) && url ? (
          <img src={url} alt={entry.label} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
        ) : entry.status === 'failed' ? (
          <CloseCircleFilled style={{ color: '#ff4d4f', fontSize: 20 }} />
        ) : (
          <LoadingOutlined spin style={{ fontSize: 20 }} />
        )}
      </div>
      <div style={{ fontSize: 11, padding: 2, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>
        {entry.status === 'success' && entry.localPath && <CheckCircleFilled style={{ color: '#52c41a', marginRight: 2 }} />}
        {entry.status === 'unsaved' && <ExclamationCircleFilled title={entry.errorMessage} style={{ color: '#faad14', marginRight: 2 }} />}
        {entry.label}
      </div>
    </div>
  );
}

function Preview({ entry, generating }: { entry: ResultEntry | undefined; generating: boolean }) {
  const url = useResultUrl(entry);
  if (entry && isShown(entry) && url) {
    const picture = <img src={url} alt={entry.label} data-testid="result-preview" style={{ width: '100%', maxHeight: 420, objectFit: 'contain' }} />;
    if (entry.status === 'success') return picture;
    return (
      <div style={{ width: '100%' }}>
        <Alert type="warning" showIcon message={entry.errorMessage} style={{ marginBottom: 8 }} data-testid="result-unsaved" />
        {picture}
      </div>
    );
  }
  if (entry?.status === 'failed') return <Empty description={entry.errorMessage || '生成失败'} />;
  if (generating || entry?.status === 'running') {
    return (
      // The spinner takes the preview's width, else its caption breaks after every character.
      <div style={{ width: '100%' }}>
        <Spin tip={<span style={{ whiteSpace: 'nowrap' }}>正在生成/轮询结果…</span>}>
          <div style={{ height: 240 }} />
        </Spin>
      </div>
    );
  }
  return <Empty description="暂无生成结果" />;
}

export interface OutputColumnProps {
  output: OutputSettings;
  results: ResultEntry[];
  selectedIndex: number;
  generating: boolean;
  drawingModel: string;
  drawingOptions: ModelSelectOption[];
  estimate: number;
  /** The estimate as shown: one that failed for a part of the run shows no number. */
  price?: ShownPrice;
  balance: number;
  advancedOptions: AdvancedOptions;
  onSelect: (index: number) => void;
  onConfirm: () => void;
  onSave: () => void;
  onDownload: () => void;
  onDrawingModel: (value: string) => void;
  onSizeChange: (value: SizeSelection) => void;
  onOutput: (patch: Partial<OutputSettings>) => void;
  onGenerate: () => void;
  onAdvancedOptions: (next: AdvancedOptions) => void;
}

export function OutputColumn(props: OutputColumnProps) {
  const { output, results } = props;
  const model = props.drawingModel ? getModelOption(props.drawingModel, true) ?? getModelOption(props.drawingModel) : undefined;
  const freeInput = !!model?.sizeConfig.freeInput;
  const ratios = output.multiSizeEnabled && output.multiSizeRatios.length ? output.multiSizeRatios.length : 1;
  const strategies = output.abKeys.length;
  const what = ratios > 1 ? '生成 ' + strategies + '×' + ratios + '=' + strategies * ratios + ' 张' : '生成 ' + strategies + ' 方向';
  // Nothing chosen means nothing is charged: the button asks for a direction instead of a price.
  const label = strategies > 0 ? priceLabel(what, props.price ?? props.estimate) : what + '（请先选择策略方向）';
  const blocked = strategies === 0 || balanceShort(props.balance, props.estimate);

  return (
    <Card title="输出与预览" size="small" data-testid="output-column" styles={{ body: { display: 'flex', flexDirection: 'column', gap: 12 } }}>
      <div style={{ minHeight: 240, display: 'flex', alignItems: 'center', justifyContent: 'center', background: '#fafafa', borderRadius: 8 }}>
        <Preview entry={results[props.selectedIndex]} generating={props.generating} />
      </div>

      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, minmax(0, 1fr))', gap: 6 }}>
        {results.length > 0
          ? results.map((r, i) => <ResultThumb key={r.id} entry={r} selected={i === props.selectedIndex} onClick={() => props.onSelect(i)} />)
          : output.abKeys.map((k) => (
              <div
                key={k}
                data-testid="result-slot"
                style={{ aspectRatio: '1 / 1', border: '1px dashed #d9d9d9', borderRadius: 6, display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 11, color: '#999', textAlign: 'center' }}
              >
                {getAbStrategy(k)?.emoji} {getAbStrategy(k)?.label ?? k}
              </div>
            ))}
      </div>

      <Space wrap>
        <Button onClick={props.onConfirm}>选定</Button>
        <Button onClick={props.onSave}>收藏/入库</Button>
        <Button onClick={props.onDownload}>下载</Button>
      </Space>

      <div>
        <Typography.Text type="secondary" style={{ fontSize: 12 }}>
          绘图模型
        </Typography.Text>
        <ModelSelect
          style={{ width: '100%' }}
          value={props.drawingModel || undefined}
          options={props.drawingOptions}
          placeholder="选择绘图模型"
          onChange={(v) => props.onDrawingModel(String(v))}
        />
      </div>

      <div>
        <Space style={{ width: '100%', justifyContent: 'space-between' }}>
          <Typography.Text strong>
            尺寸
            <Typography.Text type="secondary" style={{ fontSize: 12, fontWeight: 'normal' }}>
              {freeInput ? '（自由模式 · 宽高可直接编辑）' : '（预设模式）'}
            </Typography.Text>
          </Typography.Text>
          <Switch
            size="small"
            checkedChildren="多尺寸"
            unCheckedChildren="单尺寸"
            checked={output.multiSizeEnabled}
            onChange={(on) => props.onOutput({ multiSizeEnabled: on, multiSizeRatios: on ? ['1:1'] : [] })}
          />
        </Space>
        <div style={{ marginTop: 6 }}>
          <GlobalSizeSelector modelId={props.drawingModel} onSizeChange={props.onSizeChange} defaultRatio={output.sizeValue.ratio} />
        </div>
        {output.multiSizeEnabled && (
          <div style={{ marginTop: 6 }}>
            <Typography.Text style={{ fontSize: 12 }}>批量生成尺寸</Typography.Text>
            {/* One controlled box per ratio, toggled against the page's own list: the kit's group
                keeps a copy of its values that is filled in only after it mounted, and a click in
                that moment sent an empty list. */}
            <span style={{ marginLeft: 8 }} data-testid="multi-size-choices">
              {MULTI_SIZE_CHOICES.map((r) => (
                <Checkbox
                  key={r}
                  checked={output.multiSizeRatios.includes(r)}
                  onChange={(e) => props.onOutput({ multiSizeRatios: toggleRatio(output.multiSizeRatios, r, e.target.checked) })}
                >
                  {r}
                </Checkbox>
              ))}
            </span>
            <Typography.Text type="secondary" style={{ fontSize: 12, display: 'block' }}>
              （共 {strategies} × {output.multiSizeRatios.length} = {strategies * output.multiSizeRatios.length} 张）
            </Typography.Text>
          </div>
        )}
      </div>

      <Space size={4} wrap>
        {output.abKeys.map((k) => (
          <Tag key={k} color="purple">
            {getAbStrategy(k)?.emoji} {getAbStrategy(k)?.label ?? k}
          </Tag>
        ))}
      </Space>

      <Input.TextArea
        rows={4}
        placeholder="自定义提示词（选填，高优先级覆盖）"
        value={output.userPrompt}
        onChange={(e) => props.onOutput({ userPrompt: e.target.value })}
      />

      <AdvancedOptionsPanel value={props.advancedOptions} onChange={props.onAdvancedOptions} />

      <ActionArea status={runCountsText(countRuns(results))}>
        <Button type="primary" size="large" block disabled={blocked} loading={props.generating} onClick={props.onGenerate} data-testid="generate-button">
          {label}
        </Button>
        {strategies > 0 && <BalanceShortNote price={props.estimate} />}
      </ActionArea>
    </Card>
  );
}
