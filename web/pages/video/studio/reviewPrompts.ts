// The storyboard review and rewrite prompts, and the payload the rewrite reads.
import { clampTargetSeconds, supportedPositiveDurations } from './vocabulary';
import type { ModelCapability } from '../../../presets/videoStudio';
import { parsePositiveSeconds } from './timeRanges';
import { shotSetPrefix } from './shotDurations';
import type { CloneShot, Direction } from './types';
import { SHOT_STRATEGY_SKELETON, json } from './promptParts';

/** The shots of a direction: those whose id starts with the direction id and "-". */
export function shotsOfDirection(shots: CloneShot[], directionId: string): CloneShot[] {
  return shots.filter((s) => s.id.startsWith(`${directionId}-`));
}

function reviewShot(s: CloneShot) {
  return {
    shot_id: s.id,
    shot_index: s.index,
    shot_title: s.title,
    shot_type: s.shotType,
    shot_target: s.shotTarget,
    duration: s.duration,
    preview_frame_description: s.previewFrameDescription,
    static_prompt: s.staticPrompt,
    motion_prompt: s.motionPrompt,
    tts_text: s.ttsText,
    category_strategy: s.categoryStrategy ?? '',
    visual_style_strategy: s.visualStyleStrategy ?? '',
    lighting_strategy: s.lightingStrategy ?? '',
    camera_strategy: s.cameraStrategy ?? '',
    rhythm_strategy: s.rhythmStrategy ?? '',
    audio_strategy: s.audioStrategy ?? '',
    drawing_model_strategy: s.drawingModelStrategy ?? '',
    video_model_strategy: s.videoModelStrategy ?? '',
    timeline_strategy: s.timelineStrategy ?? '',
    timeline: s.timeline,
    model_routing: s.modelRouting,
    quality_summary: s.qualitySummary,
  };
}

const REVIEW_CRITERIA = [
  '方向契合：镜头是否服务于该方向的目标与受众，而不是泛泛的商品展示。',
  '故事完整：开场、推进、证据、收束是否齐全，前后镜头是否有因果。',
  '单一职责：每个镜头只承担一个主要阶段（hook / establish / experience / proof / payoff）。',
  '单镜时长：任何一个镜头不超过 15 秒。',
  '拆分合理：不按模板平均切分，不出现整齐划一的等长镜头，不为每个商品角度单独开镜头。',
  '时长一致：各镜头时长之和等于该分镜表的计划时长。',
  '品类节奏：节奏与商品品类相符（3C 看操作反馈，服饰看上身效果，美妆看质地与肤感，家居看空间尺度）。',
  '隐喻克制：全片最多一个隐喻或联想镜头，且必须回到商品证据。',
  '商品一致：商品结构、颜色、材质、比例、LOGO 与文字在所有镜头中与参考图一致，不虚构功能。',
  '关键帧可画：static_prompt 是一张明确的画面，主体、构图、光线、场景都可直接绘制。',
  '动作可控：motion_prompt 按时间段写清动作与运镜，动作幅度在图生视频模型可控范围内。',
  '首帧一致：motion_prompt 的第一段与 static_prompt 的画面一致。',
  '连续性：人物、场景、光线与道具在镜头之间连续，末状态与下一镜头起点衔接。',
  '口播与画面：tts_text 与画面同时讲同一件事，全片只有一个说话人与一种音乐风格。',
  '高级感：画面明亮干净、构图讲究、运镜服务信息，没有廉价的炫技。',
  '转化力：看完是否能说出一个明确的购买理由。',
];

export function buildReviewPrompt(directions: Direction[], shots: CloneShot[]): string {
  const payload = {
    directions: directions.map((d) => ({
      direction_id: d.id,
      direction_label: d.label,
      goal: d.goal,
      story_plan: d.storyPlan,
      scene_plan: d.scenePlan,
      rhythm_plan: d.rhythmPlan,
      camera_plan: d.cameraPlan,
      motion_plan: d.motionPlan,
      narrative_arc: d.narrativeArc,
      static_frame_rules: d.staticFrameRules,
      motion_rules: d.motionRules,
      avoid_rules: d.avoidRules,
      quality_bar: d.qualityBar,
      shots: shotsOfDirection(shots, d.id).map(reviewShot),
    })),
  };
  const shape = {
    overall_score: 0,
    overall_comments: '',
    directions_review: [
      {
        direction_id: '',
        direction_label: '',
        direction_score: 0,
        clarity_score: 0,
        story_score: 0,
        static_prompt_score: 0,
        motion_prompt_score: 0,
        product_consistency_score: 0,
        story_completeness_score: 0,
        continuity_score: 0,
        cinematic_quality_score: 0,
        issues: [],
        suggestions: [],
      },
    ],
    global_issues: [],
    optimization_priority: [],
  };
  return [
    '你是电商商品视频分镜质量总监。请评审当前分镜是否能生成高质量商品相关视频，重点看：分镜是否契合视频方向、故事是否完整、每个镜头是否只承担一个主要职责、节奏是否符合商品品类、创意隐喻是否回到商品证据、商品外观是否前后一致、关键帧是否可以直接绘制、动态提示词是否可控、镜头之间是否连贯、整体是否有高级感。只输出严格 JSON，不要 Markdown 或解释。',
    '',
    '# 待评审分镜',
    json(payload),
    '',
    '# 评审标准',
    ...REVIEW_CRITERIA.map((c, i) => `${i + 1}. ${c}`),
    '',
    '# 输出格式',
    '所有分数为 0–100 的整数；issues 写具体问题并指出镜头编号，suggestions 写可以直接执行的修改建议。',
    json(shape),
  ].join('\n');
}

export const DURATION_CONTROL_PRINCIPLE =
  '30 秒以内只保留一个典型主场景，用少量镜头完成完整剧情；不机械地加减 duration 去凑总时长，而是按信息价值合并或拆分镜头；不为商品的每个角度单独开一个镜头，角度变化写进同一镜头的动态时间段。';

export interface OptimizePayloadInput {
  totalDuration: unknown;
  capability: ModelCapability;
  directions: Direction[];
  shots: CloneShot[];
  review: unknown;
}

export function buildOptimizePayload(input: OptimizePayloadInput): Record<string, unknown> {
  const target = clampTargetSeconds(input.totalDuration);
  return {
    target_total_duration_per_storyboard_set: target,
    video_model_supported_durations: supportedPositiveDurations(input.capability),
    duration_control_principle: DURATION_CONTROL_PRINCIPLE,
    original_directions: input.directions.map((d) => {
      const own = shotsOfDirection(input.shots, d.id);
      const sets = new Map<string, CloneShot[]>();
      for (const s of own) {
        const key = shotSetPrefix(s.id);
        if (!sets.has(key)) sets.set(key, []);
        sets.get(key)!.push(s);
      }
      return {
        direction_id: d.id,
        direction_label: d.label,
        direction_goal: d.goal,
        story_plan: d.storyPlan,
        scene_plan: d.scenePlan,
        rhythm_plan: d.rhythmPlan,
        camera_plan: d.cameraPlan,
        motion_plan: d.motionPlan,
        storyboard_set_duration_summaries: [...sets].map(([setId, group]) => {
          const actual = group.reduce((sum, s) => sum + parsePositiveSeconds(s.duration), 0);
          return {
            set_id: setId,
            target_total_duration: target,
            actual_total_duration: actual,
            diff: Math.round((actual - target) * 10) / 10,
            shot_count: group.length,
            shot_ids: group.map((s) => s.id),
          };
        }),
        shots: own.map((s) => ({
          ...reviewShot(s),
          background_music: s.backgroundAudio,
          director_modes: s.directorModes,
          proof_strategy: s.proofStrategy ?? null,
          frame_contract: s.frameContract ?? null,
          global_audio_master: s.globalAudioMaster,
        })),
      };
    }),
    review: input.review,
  };
}

export function buildOptimizePrompt(payload: Record<string, unknown>, capability: ModelCapability): string {
  const lengths = supportedPositiveDurations(capability);
  const shape = {
    directions: [
      {
        direction_id: '',
        direction_label: '',
        direction_goal: '',
        story_plan: '',
        rhythm_plan: '',
        camera_plan: '',
        motion_plan: '',
        global_audio_plan: { ttsFullScript: '', ttsStyle: '', backgroundMusic: '', musicTempo: '', mixingRule: '' },
        shots: [
          {
            shot_id: '',
            shot_index: 1,
            shot_title: '',
            shot_type: '',
            shot_target: '',
            duration: 0,
            static_prompt: '',
            motion_prompt: '',
            tts_text: '',
            background_music: '',
            director_modes: [],
            proof_strategy: {},
            frame_contract: {},
            ...SHOT_STRATEGY_SKELETON,
            quality_targets: {},
          },
        ],
      },
    ],
  };
  return [
    '基于之前的分镜评审结果，请根据评审建议优化改进分镜设计，输出改进后的完整分镜结构，保持JSON格式不变。只输出严格 JSON，不要 Markdown 或解释。',
    '',
    '# 时长、典型主场景与商品主视角规则（强制）',
    `- 每个分镜表的总时长以 target_total_duration_per_storyboard_set 为准，偏差不超过 2 秒。`,
    `- 当前选择的视频模型仅支持每镜 ${lengths.length ? lengths.join('/') : '自动'} 秒，每个镜头的 duration 只能取这些值。`,
    '- 遵守 duration_control_principle：一个典型主场景、少量镜头，不机械加减时长，不为每个商品角度开镜头。',
    '- 商品主视角以商品图第一张为准，所有镜头中商品的结构、颜色、材质、比例、LOGO 与文字保持不变。',
    '- shot_id 保留原来的分镜表前缀（原 shot_id 最后一个 "-" 之前的部分），只修改最后一段；没有改动的镜头原样保留 shot_id。',
    '',
    '# 方向级完整剧情、镜头连贯、节奏曲线与高级感规则（强制）',
    '- 每个方向是一段完整剧情：开场钩子、推进、证据、收束齐全，前后镜头有因果。',
    '- 上一镜头的末状态就是下一镜头的首帧状态，人物、场景、光线与道具连续。',
    '- 节奏曲线有起伏：钩子快、证据处停顿、收束放缓，不是匀速平铺。',
    '- 画面明亮干净、构图讲究、运镜服务信息；绘图策略写清适配 琥珀湾G-image2/琥珀湾G-蕉叶2 的关键帧画面要求。',
    '',
    '# 镜头职责、导演模式、连续性与创意联想回收（强制）',
    '- 4–8 秒的镜头只写一条动作链；9–16 秒的镜头可以承担两到四个职责；17–30 秒的内容承担三到五个职责，并按时长要求拆分为多个镜头。',
    '- director_modes 只从 wear_fit_identity、interaction_operation、transformation_result、material_craft、spatial_scale_lifestyle、sensory_desire、packaging_brand_ritual、form_factor_feature 中选择。',
    '- frame_contract 的 beats 从 0 秒连续覆盖到镜头 duration，状态前后承接；跳变必须写 cut_reason。',
    '- 任何创意联想或隐喻镜头都必须在同一镜头内回到商品证据。',
    '- 只修改评审指出问题的镜头；没有问题的镜头保持 static_prompt、motion_prompt、duration 与各项策略不变。',
    '',
    '# 原始分镜数据',
    json(payload),
    '',
    '# 输出要求',
    '只输出参与评审的方向；每个方向输出完整的 shots 列表；static_prompt 与 motion_prompt 只用中文自然语言，motion_prompt 写成带时间段的动作（例如 0-3s …，3-7s …）。',
    json(shape),
  ].join('\n');
}
