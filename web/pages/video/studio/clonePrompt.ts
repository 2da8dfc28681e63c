// The clone analysis prompt: the reference video taken apart shot by shot and carried over to
// the product in the pictures, within the reference film's measured length.
import { AUDIO_PLAN_SKELETON, hintBlock } from './promptParts';

const CLONE_SKELETON = {
  productAnalysis: {
    productName: '',
    category: '',
    structure: '',
    brandFeatures: '',
    colors: [],
    materials: [],
    sellingPoints: [],
    isWearable: false,
    mustKeepElements: [],
    forbiddenChanges: [],
    suitableScenes: [],
  },
  referenceTimelineAnalysis: {
    estimatedTotalDurationSeconds: 0,
    durationConfidence: 0,
    shotCount: 0,
    referenceShots: [
      { start: 0, end: 0, duration: 0, composition: '', cameraMotion: '', rhythm: '', action: '', themeFunction: '', lighting: '', audioMoment: '' },
    ],
  },
  referenceVideoAnalysis: {
    theme: '',
    coreHook: '',
    rhythm: '',
    cameraLanguage: '',
    cameraPOV: '',
    motionPairing: '',
    transitions: '',
    depthOfField: '',
    audioDNA: { tts: '', backgroundMusic: '', soundEffects: '', soundLayers: '', silenceUsage: '', soundCuts: '' },
    colorTone: '',
    narrativeArc: { structure: '', valueArc: '', ctaPosition: '' },
    emotionalCurveDetailed: '',
    audioStyle: '',
    emotionalCurve: '',
    actionPatterns: [{ theme: '', timeRange: '', action: '', transferable: '' }],
  },
  direction: {
    direction_id: '',
    theme_name: '',
    direction_label: '',
    theme: '',
    direction_goal: '',
    value_arc: '',
    narrative_arc: '',
    quality_rules: '',
    direction_visual_style: '',
    direction_lighting: '',
    direction_audio: '',
    direction_product_consistency: '',
  },
  storyboard_set: {
    set_id: '',
    set_title: '',
    set_positioning: '',
    durationPlan: { referenceTotalDuration: 0 },
    source_reference_logic: '',
    shots: [
      {
        id: '',
        index: 1,
        title: '',
        shotType: '',
        shotTarget: '',
        referenceShotMapping: { start: 0, end: 0, duration: 0, composition: '', cameraMotion: '', action: '', themeFunction: '' },
        camera_strategy: '',
        rhythm_strategy: '',
        video_model_strategy: '',
        audio_strategy: '',
        timeline_strategy: '',
        previewFrameDescription: '',
        timeline: { start: '00:00', end: '', duration: 0 },
        staticPrompt: '',
        motionPrompt: '',
        ttsText: '',
        backgroundAudio: '',
        modelRouting: { shotClass: 'A_simple', reason: '' },
        qualitySummary: '',
      },
    ],
  },
  globalAudioPlan: AUDIO_PLAN_SKELETON,
};

export function buildCloneAnalysisPrompt(
  productCount: number,
  imageCount: number,
  durationSeconds: number,
  hint?: string,
  imageRoles?: string[],
): string {
  const p = Math.max(0, Math.floor(productCount));
  const n = Math.max(p, Math.floor(imageCount));
  const seconds = Math.floor(Number(durationSeconds) || 0);
  const imageLines =
    n > p
      ? [`- 图片 1 到 ${p} 是商品图，是新商品外观的唯一来源：结构、颜色、材质、比例、LOGO 与文字只以它们为准。`, `- 图片 ${p + 1} 到 ${n} 是参考图（人物、场景、道具、光线），其优先级高于参考视频中的对应内容。`]
      : [`- 图片 1 到 ${p} 是商品图，是新商品外观的唯一来源：结构、颜色、材质、比例、LOGO 与文字只以它们为准。`];
  const durationLines =
    seconds > 0
      ? [
          `参考视频真实总时长 = ${seconds} 秒`,
          `referenceTimelineAnalysis.estimatedTotalDurationSeconds 必须等于 ${seconds}，误差不超过 ±0.3 秒；所有镜头 duration 之和必须等于该时长。`,
          '只有累计时长达到 16 秒时才新开一个镜头；16 秒以内的内容合并在一个镜头里，用 motionPrompt 的时间段逐段复刻。',
          'motionPrompt 中每个参考镜头对应一个时间段（例如 "0-3s …，3-7s …"），时间段依次衔接、覆盖全长。',
        ]
      : [
          '参考视频真实总时长未能测得。',
          '不要输出任何镜头：storyboard_set.shots 输出空数组，并在 storyboard_set.source_reference_logic 中写入 video_duration_error 说明“参考视频时长未知，无法按真实时长拆解镜头”。',
        ];
  const sections = [
    '你是世界级电商广告导演、参考视频风格迁移专家、商品短视频分镜师。只输出严格 JSON，不要 Markdown 或解释，全部使用中文。',
    '',
    '【素材说明】',
    ...imageLines,
    '- 参考视频只提供“DNA”：运镜、构图、动作、节奏、光线、转场、动作风格与声音设计；不得把参考视频里的商品、品牌、文字或人物身份带入新视频。',
    '- 参考视频里对原商品做的动作直接迁移到新商品上：拿起、展示、使用、特写的方式保持一致，只换成新商品真实可做的动作。',
    '',
    '【时长约束】',
    ...durationLines,
  ];
  if (imageRoles && imageRoles.length) {
    sections.push('', '【本次图片角色映射（仅说明数组顺序，不预设图片内容）】', JSON.stringify(imageRoles));
  }
  sections.push(...(String(hint ?? '').trim() ? ['', ...hintBlock(hint)] : []));
  sections.push(
    '',
    '【分析与复刻要求】',
    '1. 先逐镜拆解参考视频：每个参考镜头的起止时间、构图、运镜、节奏、动作、主题作用、光线和声音节点，写入 referenceTimelineAnalysis.referenceShots。',
    '2. 再提炼参考视频的表现语言：主题、核心钩子、节奏、镜头语言、视角、动作搭配、转场、景深、声音 DNA、色调、叙事弧线与情绪曲线，写入 referenceVideoAnalysis。',
    '3. 只输出一个复刻方向 direction 和一个分镜表 storyboard_set。',
    '4. 每个镜头写 referenceShotMapping，说明它对应参考视频的哪一段，以及复刻了哪些构图、运镜与动作。',
    '5. staticPrompt 是该镜头第 0 秒的关键帧画面，写新商品在参考构图中的样子；motionPrompt 是按时间段的动作与运镜。两者只用中文自然语言，不出现字段名或标签。',
    '6. ttsText 与 backgroundAudio 复刻参考视频的口播节奏与音乐氛围，内容改写成新商品的卖点；globalAudioPlan 写全片统一的声音方案。',
    '7. 商品外观全程以商品图为准，不得出现参考视频中原商品的外形、颜色或文字。',
    '',
    '【输出结构】',
    JSON.stringify(CLONE_SKELETON, null, 2),
  );
  return sections.join('\n');
}
