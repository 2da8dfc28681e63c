import { describe, expect, it } from 'vitest';
import { AxiosError, AxiosHeaders } from 'axios';
import { copywritingBody, copywritingFailureText, mergeCopywriting } from './copywriting';
import { defaultState } from './state';
import { emptyImageAnalyzeResult } from '../../services/analysis/imageAnalyzeResult';

function refused(status: number, data: unknown) {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('Request failed with status code ' + status, 'ERR_BAD_RESPONSE', config, null, {
    status,
    statusText: '',
    headers: {},
    config,
    data,
  });
}

describe('copywriting', () => {
  it('says why it failed', () => {
    expect(copywritingFailureText(refused(500, { detail: '文案模型未配置' }))).toBe('文案模型未配置');
    expect(copywritingFailureText(refused(502, {}))).toBe('Request failed with status code 502');
    expect(copywritingFailureText(new Error('Network Error'))).toBe('Network Error');
    expect(copywritingFailureText(undefined)).toBe('文案生成失败');
  });

  it('sends the product facts and merges the answer with copy turned on', () => {
    const s = defaultState();
    s.product.analysis = { ...emptyImageAnalyzeResult(), category: '', material: '316不锈钢', colors: ['奶白', '雾蓝'] };
    s.product.sellingPoints = ['12小时保温'];
    expect(copywritingBody(s)).toMatchObject({
      product_name: '12小时保温',
      product_description: '316不锈钢；奶白/雾蓝',
      platform: 'generic',
      main_image_type: 'minimal_white',
      mood: 'premium',
      language: 'zh-CN',
    });
    s.product = defaultState().product;
    expect(copywritingBody(s).product_name).toBe('电商商品');
    const merged = mergeCopywriting(s.strategy.copy, { copywriting: { mainTitle: '保温一整天', sellingTags: ['a', 'b', 'c', 'd', 'e', 'f'], cta: 7 } });
    expect(merged).toMatchObject({ enabled: true, mainTitle: '保温一整天', sellingTags: ['a', 'b', 'c', 'd', 'e'], cta: '', position: 'auto' });
  });

  it.each([
    ['playful', '趣味'],
    [' luxury ', '奢华'],
    ['俏皮活泼', '俏皮活泼'],
  ])('an answered mood %j shows as %j', (mood, shown) => {
    expect(mergeCopywriting(defaultState().strategy.copy, { copywriting: { mood } }).mood).toBe(shown);
  });
});
