// Platform-rule check before a submit: reasons open a warning the seller may override; a check
// that cannot run does not stop the submit.
import { ExclamationCircleFilled } from '@ant-design/icons';
import { Button, Modal } from 'antd';
import { useCallback, useRef, useState } from 'react';
import { validatePlatformRules, type PlatformRuleRequest } from '../../services/templates/prompts';
import { isRepeatPress } from './useOneRun';

export type RuleCheck = Partial<Pick<PlatformRuleRequest, 'width' | 'height'>> & Pick<PlatformRuleRequest, 'rule_type'>;

export function usePlatformRuleGate() {
  const [reasons, setReasons] = useState<string[] | null>(null);
  const pending = useRef<(() => void) | null>(null);

  /** Runs `go` at once when the rules pass, after "仍要生成" when they do not. */
  const gate = useCallback(async (request: RuleCheck, go: () => void) => {
    // The run starts after the check's answer, when the click that asked for it is long over: the
    // second press of a double click is told apart here, while it is being dispatched.
    if (isRepeatPress()) return;
    let found: string[] = [];
    try {
      // A check without a size names none: the service then judges the rule type alone.
      const answer = await validatePlatformRules(request as PlatformRuleRequest);
      found = Array.isArray(answer?.reasons) ? answer.reasons.filter((r) => typeof r === 'string' && r) : [];
    } catch (e) {
      console.warn('[PlatformRules] 校验失败，继续提交:', e);
    }
    if (found.length === 0) {
      go();
      return;
    }
    pending.current = go;
    setReasons(found);
  }, []);

  const cancel = () => {
    pending.current = null;
    setReasons(null);
  };
  const proceed = () => {
    const go = pending.current;
    pending.current = null;
    setReasons(null);
    go?.();
  };

  const dialog = (
    <Modal
      open={reasons !== null}
      title={
        <span>
          <ExclamationCircleFilled style={{ color: '#faad14', marginRight: 8 }} />
          平台规则校验警告
        </span>
      }
      onCancel={cancel}
      footer={[
        <Button key="cancel" onClick={cancel}>
          取消生成
        </Button>,
        <Button key="go" type="primary" onClick={proceed}>
          仍要生成
        </Button>,
      ]}
    >
      <p>检测到以下平台规则违规：</p>
      <ul>{(reasons ?? []).map((r, i) => <li key={i}>{r}</li>)}</ul>
      <p>点击「仍要生成」可跳过此警告继续提交。</p>
    </Modal>
  );
  return { gate, dialog };
}
