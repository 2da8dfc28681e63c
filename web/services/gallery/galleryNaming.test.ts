import { describe, expect, it } from 'vitest';
import {
  buildSetBaseName,
  buildSetFileName,
  detectImageExtension,
  formatSerial,
  nextFileSerial,
  nextSetSerial,
  sanitizeNamePart,
} from './galleryNaming';
import { MemoryShopFiles } from './testing/memoryShopFiles';

const ROOT = '/shops/A';

describe('name parts and serials', () => {
  it.each([
    ['  我的 店:铺/ 名 ', '未命名', '我的店铺名'],
    ['   ', 'X', 'X'],
    [undefined, '店铺', '店铺'],
    ['a*b?c"d<e>f|g\r\nh', '未命名', 'abcdefgh'],
    ['x'.repeat(100), '未命名', 'x'.repeat(60)],
  ])('sanitizeNamePart(%j, %j) = %j', (value, fallback, expected) => {
    expect(sanitizeNamePart(value, fallback)).toBe(expected);
  });

  it.each([
    [0, '001'],
    [12, '012'],
    [999, '999'],
    [1234, '1234'],
  ])('formatSerial(%d) = %s', (n, text) => {
    expect(formatSerial(n)).toBe(text);
  });

  it('builds stems with fallbacks and an optional fifth part', () => {
    expect(buildSetBaseName({})).toBe('功能-店铺-通用-套图');
    expect(buildSetBaseName({ feature: '主图海报', storeName: '我的 店', platformOrMode: 'taobao', setName: '杯子', structureLabel: '标准 版' })).toBe(
      '主图海报-我的店-taobao-杯子-标准版',
    );
    expect(buildSetBaseName({ structureLabel: '' })).toBe('功能-店铺-通用-套图');
  });

  it('builds member file names', () => {
    expect(buildSetFileName('主图-店-通用-套图-003', '卖点', 2, 'jpg')).toBe('主图-店-通用-套图-003-卖点-002.jpg');
    expect(buildSetFileName('T-001', '', 1)).toBe('T-001-结构-001.png');
  });

  it('keeps the set serial of a long title so that different sets never share names', () => {
    const stem = '长'.repeat(70);
    const a = buildSetFileName(`${stem}-001`, '卖点', 1);
    const b = buildSetFileName(`${stem}-002`, '卖点', 1);
    expect(a).not.toBe(b);
    expect(a).toBe(`${'长'.repeat(60)}-001-卖点-001.png`);
    expect(buildSetFileName(`${stem}-1000`, '卖点', 1)).toBe(`${'长'.repeat(60)}-1000-卖点-001.png`);
  });

  it('detects JPEG by bytes or data URL, PNG otherwise', () => {
    expect(detectImageExtension('data:image/png;base64,AAAA')).toBe('.png');
    expect(detectImageExtension(null, new Uint8Array([0xff, 0xd8, 0xff, 0xe0]))).toBe('.jpg');
    expect(detectImageExtension('data:image/jpeg;base64,AAAA')).toBe('.jpg');
    expect(detectImageExtension('data:image/jpg;base64,AAAA')).toBe('.jpg');
    expect(detectImageExtension(undefined, new Uint8Array([0x89, 0x50]))).toBe('.png');
  });
});

describe('nextSetSerial and nextFileSerial', () => {
  const stem = '主图海报-店-taobao-杯子';
  const manifest = (title: string) => JSON.stringify({ groupId: 'g', title, images: [] });

  it('gives 1 without a root or in an empty folder', async () => {
    const fs = new MemoryShopFiles();
    expect(await nextSetSerial('', 'zhutu-haibao', 'gallery/zhutu-haibao', stem, fs)).toBe(1);
    expect(await nextSetSerial(ROOT, 'zhutu-haibao', 'gallery/zhutu-haibao', stem, fs)).toBe(1);
  });

  it('continues after the largest serial of the same stem and ignores the rest', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/zhutu-haibao';
    fs.put(ROOT, cat, '_set_a.json', manifest(`${stem}-001`));
    fs.put(ROOT, cat, '_set_b.json', manifest(`${stem}-004`));
    fs.put(ROOT, cat, '_set_c.json', manifest(`其它-店-taobao-杯子-009`));
    fs.put(ROOT, cat, '_set_d.json', manifest(`${stem}-结构-007`));
    fs.put(ROOT, cat, '_set_broken.json', '{not json');
    fs.put(ROOT, cat, `${stem}-008-卖点-001.png`);
    fs.mkdir(ROOT, `${cat}/_set_dir.json`);
    expect(await nextSetSerial(ROOT, 'zhutu-haibao', cat, stem, fs)).toBe(5);
  });

  it('escapes the stem and keeps counting past 999', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/zhutu-haibao';
    fs.put(ROOT, cat, '_set_a.json', manifest('a.b-(x)-999'));
    fs.put(ROOT, cat, '_set_b.json', manifest('a.b-(x)-1000'));
    fs.put(ROOT, cat, '_set_c.json', manifest('aXb-(x)-2000'));
    expect(await nextSetSerial(ROOT, 'zhutu-haibao', cat, 'a.b-(x)', fs)).toBe(1001);
  });

  it('nextFileSerial reads member file names of the folder', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/quanneng-huitu';
    fs.put(ROOT, cat, '超能-店-m-默认尺寸-002-结果-001.png');
    fs.put(ROOT, cat, '超能-店-m-默认尺寸-1002-结果-001.png');
    fs.put(ROOT, cat, '超能-店-m-其它-050-结果-001.png');
    fs.mkdir(ROOT, `${cat}/超能-店-m-默认尺寸-3000-x`);
    expect(await nextFileSerial(ROOT, 'quanneng-huitu', '超能-店-m-默认尺寸', fs)).toBe(1003);
    expect(await nextFileSerial(ROOT, 'empty', 'x', fs)).toBe(1);
  });
});
