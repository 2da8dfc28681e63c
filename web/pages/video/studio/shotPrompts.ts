// The two texts a shot sends to the generators: the keyframe drawing prompt (the clip's first
// frame) and the clip's motion prompt. Both wrap the storyboard's own prompts in the fixed rules
// that keep the product identical to the seller's photos from the first frame to the last.
import { scaleTimeRanges } from './timeRanges';
import { isPlainObject, textList, textOf } from './readers';
import type { CloneShot } from './types';

export const KEYFRAME_REFERENCE_SENTENCE =
  '【参考图使用说明】第一张商品参考图是本镜商品外观的唯一依据：商品的轮廓、结构、比例、颜色、材质、表面工艺、LOGO 与印刷文字都必须与它完全一致，不得重新设计、替换或美化成别的款式；之后的参考图只决定人物（脸型、发型、服装、体态）、道具与场景（空间、家具、地面、主光方向），不得把它们的颜色或造型转移到商品上。';

export const CONTENT_PRIORITY_RULE =
  '**【内容优先级铁律】**用户上传的商品图与参考图优先于一切视频内容：画面里出现的商品、人物、道具和场景只能来自上传图片与本镜文字描述；参考视频只借用它的镜头语言——构图、运镜、动作节奏、剪辑节奏、光影氛围、主题与整体风格，绝不照搬参考视频里的商品、品牌、人物长相、文字或场景陈设。两者冲突时，一律以上传图片为准。';

export const KEYFRAME_CONSISTENCY_RULE =
  '【商品一致性硬约束】以商品参考图为基准生成首帧：商品必须完整、清晰、无遮挡地出现在画面主体位置，比例与真实尺寸相符（与手、桌面、家具等参照物的大小关系合理）；颜色不偏色、材质不变质、LOGO 与文字不变形不乱码；不新增参考图里没有的按键、接口、图案或配件；画面为真实商业摄影质感，光线干净，无水印、无字幕、无边框、无拼贴分屏。';

export const SCENE_ANCHOR_PARAGRAPH =
  '【场景一致性 · 附加参考帧】最后一张参考图是上一镜的关键帧，仅作为场景锚点：本镜必须沿用它的同一空间、同一套家具与陈设、同一地面材质和同一主光方向与色温，让两镜剪在一起像同一场拍摄；人物姿态、景别构图、表情、手持道具与服装以本镜描述为准，不照抄上一镜；如果本镜提示词写明换到新的地点，以本镜提示词为准，锚点帧只保留光线与色调的延续。';

export const CLIP_REFERENCE_SENTENCE =
  '【参考图使用说明】第一张图是本镜关键帧，也是视频的第一帧：视频必须从这张画面原样起步，商品、人物、场景的位置与光线保持连续，不得跳切成别的画面；其后的商品参考图是商品外观的唯一依据，运动过程中的每一帧商品轮廓、结构、颜色、材质、LOGO 与文字都必须与它们一致；最后的人物、道具与场景参考图只约束人物形象、道具与环境，不得改变商品本身。';

export const CLIP_CONSISTENCY_RULE =
  '【商品一致性硬约束】当镜头拉远、景别扩大或商品由局部特写变为全景时，商品的整体造型、比例、颜色与 LOGO 必须与特写阶段及商品参考图保持同一件商品，不得在拉远后变形、变色、变成别的款式或凭空多出部件；人手与商品接触时手指自然、数量正确，不穿模、不融合；动作完成后商品停留在清晰可辨认的角度，全程不出现字幕、水印和无关文字。';

interface CategoryRule {
  match: (shot: CloneShot) => boolean;
  text: string;
}

/** Category lines, first match wins; the last one is the general rule. */
export const CATEGORY_RULES: readonly CategoryRule[] = [
  {
    match: (s) => s.isWearable || /wear|穿戴|服|鞋|饰/i.test(s.categoryGroup),
    text: '【品类必带要素·穿戴类】静态提示词第一段必须写清上身（或上脚、佩戴）后的版型、长度、面料垂感与尺码贴合度，以及真人模特的体型与穿着场合；动态提示词的中段必须出现一次能看出穿着效果的动作（转身、抬手、走动或坐下），让面料褶皱、弹性与合身度在运动中被看见。',
  },
  {
    match: (s) => /3c|digital|数码|电子/i.test(s.categoryGroup),
    text: '【品类必带要素·3C数码】静态提示词第一段必须写清机身轮廓、接口与按键位置、屏幕或指示灯状态和机身材质；动态提示词的中段必须出现一次真实的开机、点亮、连接、按压或屏幕交互，并让亮屏内容、指示灯或反馈动作清楚可见。',
  },
  {
    match: (s) => /furniture|家具|家居/i.test(s.categoryGroup),
    text: '【品类必带要素·家具】静态提示词第一段必须写清家具的整体尺度与所在房间、材质纹理、结构连接与承重部位；动态提示词的中段必须出现一次人坐、躺、收纳或调节的真实使用动作，让尺度感、稳固性与使用舒适度被看见。',
  },
  {
    match: (s) => /beauty|cosmetic|美妆|护肤|彩妆/i.test(s.categoryGroup),
    text: '【品类必带要素·美妆】静态提示词第一段必须写清瓶身或包装的形状、颜色、开合方式与膏体/液体质地；动态提示词的中段必须出现一次取用、涂抹或上脸的动作，让质地、延展、吸收或显色效果在肌肤上清楚呈现，肤质真实不过度磨皮。',
  },
  {
    match: (s) => /food|食品|饮|零食/i.test(s.categoryGroup),
    text: '【品类必带要素·食品】静态提示词第一段必须写清包装正面、分量与食物本身的色泽和质感；动态提示词的中段必须出现一次开袋、倒出、冲泡、切开或入口的动作，让食材的新鲜度、汁水、热气或酥脆感被看见，画面干净有食欲。',
  },
  {
    match: () => true,
    text: '【品类必带要素·通用】静态提示词第一段必须写清商品的完整外观、关键结构与核心卖点所在部位；动态提示词的中段必须出现一次能证明卖点的真实使用动作或状态变化，并在动作完成后让商品以清晰可辨认的角度停留。',
  },
];

export function categoryLine(shot: CloneShot): string {
  return (CATEGORY_RULES.find((r) => r.match(shot)) ?? CATEGORY_RULES[CATEGORY_RULES.length - 1]).text;
}

const DNA_LINES: Array<[string, string[]]> = [
  ['参考图人物 DNA：', ['personDna', 'personDNA', 'characterDna', 'characterDNA', 'person']],
  ['参考图场景 DNA：', ['sceneDna', 'sceneDNA', 'scene']],
  ['参考图道具 DNA：', ['propDna', 'propDNA', 'props']],
  ['参考图光影 DNA：', ['lightingDna', 'lightingDNA', 'lighting']],
  ['参考图色彩质感 DNA：', ['colorTextureDna', 'colorTextureDNA', 'colorTexture', 'color']],
  ['参考图构图 DNA：', ['compositionDna', 'compositionDNA', 'composition']],
];

const CLIP_DNA_LINES: Array<[string, string[]]> = [
  ['参考图运镜 DNA：', ['cameraDna', 'cameraDNA', 'cameraMotion', 'camera']],
  ['参考视频人物动作风格：', ['actionStyle', 'personActionStyle', 'action']],
];

function mappingLines(mapping: unknown, extra: Array<[string, string[]]>): string[] {
  if (!isPlainObject(mapping)) return [];
  const lines: string[] = [];
  for (const [head, keys] of [...DNA_LINES, ...extra]) {
    const v = textOf(mapping, ...keys);
    if (v) lines.push(head + v);
  }
  const keep = textList((mapping as Record<string, unknown>).keepElements ?? (mapping as Record<string, unknown>).keep_elements);
  if (keep.length) lines.push('保留元素：' + keep.join('、'));
  const rewrite = textList((mapping as Record<string, unknown>).rewriteElements ?? (mapping as Record<string, unknown>).rewrite_elements);
  if (rewrite.length) lines.push('改写元素：' + rewrite.join('、'));
  const logic = textOf(mapping, 'migrationLogic', 'transferLogic');
  if (logic) lines.push('迁移逻辑：' + logic);
  return lines;
}

/** The keyframe drawing prompt; empty when the shot has no static prompt. */
export function buildKeyframePrompt(shot: CloneShot): string {
  const staticPrompt = (shot.staticPrompt ?? '').trim();
  if (!staticPrompt) return '';
  const parts = [KEYFRAME_REFERENCE_SENTENCE, CONTENT_PRIORITY_RULE];
  const dna = mappingLines(shot.referenceShotMapping, []);
  if (dna.length)
    parts.push(
      '**【参考 DNA 文本（VCA 输出的 referenceShotMapping 整段）】**以下文本是 VCA 阶段提取的参考 DNA，请作为事实基准嵌入到绘图描述中：\n' + dna.join('\n'),
    );
  parts.push(staticPrompt);
  const proof = shot.proofStrategy?.visibleProof?.trim();
  if (proof) parts.push('本镜画面必须清楚呈现：' + proof + '。');
  parts.push(KEYFRAME_CONSISTENCY_RULE);
  return parts.join('\n\n');
}

/** The clip prompt of a shot at its submitted length. */
export function buildFinalShotMotionPrompt(shot: CloneShot): string {
  const parts = [CLIP_REFERENCE_SENTENCE, CONTENT_PRIORITY_RULE];
  const dna = mappingLines(shot.referenceShotMapping, CLIP_DNA_LINES);
  if (dna.length)
    parts.push(
      '**【参考 DNA 文本（基于 VCA 输出的 referenceShotMapping 整段）】**以下文本是 VCA 阶段提取的参考 DNA，请在运动与画面中保持：\n' + dna.join('\n'),
    );
  parts.push(categoryLine(shot));
  if (shot.staticPrompt?.trim()) parts.push('【商品外观基准】' + shot.staticPrompt.trim());
  const length = Number(shot.duration);
  const motion = (shot.motionPrompt ?? '').trim();
  if (motion) parts.push(Number.isFinite(length) && length > 0 ? scaleTimeRanges(motion, length) : motion);
  parts.push(CLIP_CONSISTENCY_RULE);
  if (shot.ttsText?.trim()) parts.push('TTS语音：' + shot.ttsText.trim());
  if (shot.backgroundAudio?.trim()) parts.push('音效：' + shot.backgroundAudio.trim());
  return parts.join('\n\n');
}
