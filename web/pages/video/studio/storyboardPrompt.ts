// The storyboard plan prompt of one direction: its contract, director settings, target length
// and the skeleton every direction's answer follows. Without a brief it says so in two
// placeholder lines, which the merged request replaces.
import type { ProductDirectorSettings } from '../../../presets/videoStudio';
import { clampTargetSeconds, contractOf, directionSpecification, directorLines } from './vocabulary';
import type { Direction } from './types';
import { AUDIO_PLAN_SKELETON, SHOT_STRATEGY_SKELETON, hintBlock, json } from './promptParts';
import { BRIEF_SKELETON } from './briefPrompt';

export const FACTS_PLACEHOLDER = '未提供独立商品事实；必须只使用图片可见事实。';
export const CAMPAIGN_PLACEHOLDER = '未提供方向分工；本方向仍需保持独立购买理由。';

function storyboardSkeleton(merged: boolean): Record<string, unknown> {
  const shot = {
    shot_id: 'shot_01',
    shot_index: 1,
    shot_title: '',
    duration: 0,
    shot_type: '',
    timeline_roles: ['hook'],
    shot_target: '',
    frame_description: '',
    static_prompt: '',
    motion_prompt: '',
    tts_text: '',
    background_music: '',
    director_modes: [{ mode: '', priority: 1, evidence_from_images: '', proof_goal: '', safe_motion_boundary: '' }],
    proof_strategy: { primary_mode: '', supporting_modes: [], purchase_question: '', visible_proof: '', unsupported_claims: '' },
    frame_contract: {
      start_state: '',
      beats: [
        {
          start_second: 0,
          end_second: 0,
          from_state: '',
          trigger_action: '',
          camera_action: '',
          cut_reason: '',
          visual_focus: '',
          visible_evidence: '',
          to_state: '',
        },
      ],
      end_state: '',
      next_shot_handoff: { anchor_type: 'action', anchor_description: '', handoff_purpose: '' },
    },
    tempo_plan: {
      curve: '',
      beats: [{ start_second: 0, end_second: 0, tempo: '中', intensity: '中', information_density: '中', pause_after: '无', motion_function: '动作推进' }],
      fast_moment: '',
      proof_pause: '',
      close_moment: '',
    },
    ...SHOT_STRATEGY_SKELETON,
    quality_summary: '',
  };
  const direction = {
    direction_id: '',
    direction_label: '',
    video_positioning: '',
    ad_copy: '',
    background_audio: '',
    video_rhythm: '',
    lighting_plan: '',
    camera_plan: '',
    motion_plan: '',
    scene_plan: '',
    story_plan: '',
    product_locks: [],
    tvc_creative_contract: null,
    semantic_evidence: [{ beat_id: '', status: 'satisfied', source: 'motion', time_range: '', evidence: '', causal_reason: '', confidence: 0 }],
    value_arc: { value_hook: '', value_proof: '', experience_payoff: '', sharing_payoff: '' },
    tempo_plan: '',
    storyboard_sets: [{ set_id: 'A', set_title: '', set_positioning: '', set_quality_reason: '', duration_plan: '', shots: [shot] }],
  };
  const audio = {
    ...AUDIO_PLAN_SKELETON,
    musicMode: 'inspiration',
    musicTitle: '',
    musicInstrumental: true,
    musicStyleDesc: '',
    lyrics: '',
  };
  if (merged) {
    return {
      productFacts: BRIEF_SKELETON.productFacts,
      campaignDirections: BRIEF_SKELETON.campaignDirections,
      directions: [direction],
      global_audio_plan: audio,
    };
  }
  return {
    product_analysis: {
      name: '',
      category: '',
      structure: '',
      color: '',
      material: '',
      selling_points: [],
      primary_product_view: '',
      image_inventory: { detected_views: [], missing_views: [], usable_motion_language: [], motion_risk_warning: '' },
      must_keep: [],
      must_not_change: [],
    },
    directions: [direction],
    global_audio_plan: audio,
  };
}

export interface StoryboardPlanOptions {
  /** The skeleton of the merged request: facts and campaign keys in place of product_analysis. */
  merged?: boolean;
}

export function buildStoryboardPlanPrompt(
  directions: Direction[],
  target: unknown,
  settings: ProductDirectorSettings | undefined,
  hint?: string,
  options: StoryboardPlanOptions = {},
): string {
  const seconds = clampTargetSeconds(target);
  const direction = directions[0];
  const contract = contractOf(direction);
  const isTvc = directions.some((d) => d.id === 'tvc_ad');
  const sections: string[] = [
    '你是电商短视频导演、分镜师和商品视觉策略师。全部使用中文，只输出 JSON，不要 Markdown、注释或解释。',
    '',
    '【统一商品事实（所有方向必须共享，不得重新猜测）】',
    FACTS_PLACEHOLDER,
    ...hintBlock(hint),
    '',
    '【本方向 Campaign 分工（必须严格执行，不得与其它方向重复）】',
    CAMPAIGN_PLACEHOLDER,
    '',
    '【本方向业务分镜契约】',
    json(contract ?? null),
    `必须围绕 primaryQuestion「${contract?.primaryQuestion ?? direction?.goal ?? ''}」组织因果链：开场按 openingRule 交代问题或状态，每个 orderedBeats 节点依次成立并由前一节点引出，结尾按 endingRule 给出答案；requiredRoles 中的每个阶段都要有镜头承担，requiredEvidence 与 requiredActions 必须写进可执行的画面和动作，forbiddenPatterns 一条都不能出现。`,
    '',
    '【本方向业务节点语义证据（必须输出）】',
    '在 direction 的 semantic_evidence 中为契约 orderedBeats 的每个节点输出一条证据：',
    '- beat_id：orderedBeats 中的 id；',
    '- status：satisfied | partial | missing | ambiguous；',
    '- source：static | motion | tts | audio | mixed（证据出现在静态提示词、动态提示词、口播、音频或多处）；',
    '- time_range：节点在全片中的时间段，例如 "0~3s"；',
    '- evidence：从你输出的提示词中逐字引用的证据片段；',
    '- causal_reason：该节点为什么由前一节点引出；',
    '- confidence：0~1 的把握度，低于 0.6 时 status 只能是 partial 或 ambiguous。',
  ];
  if (isTvc) {
    sections.push(
      '',
      '【TVC 创意合同（tvc_ad 必须输出）】',
      'tvc_ad 方向必须在 direction 中输出 tvc_creative_contract：brand_proposition（一句可被画面证明的品牌命题）、visual_motif（贯穿全片的视觉母题）、product_reveal_beat（商品亮相的时间与方式）、proof_beat（商品证据的时间与方式）、brand_payoff_beat（回扣品牌命题的收束）、audio_arc（音乐与音效的起承转合）、cta_policy（required | optional | none）、no_cta_reason（选择 none 时必须说明理由）。品牌命题必须在分镜文本中被明确引用。',
    );
  }
  sections.push(
    '',
    '【全片核心目标：表现物超所值】',
    '1. 前 1 到 3 秒给出价值钩子：一个让人想继续看的利益点、反差或问题。',
    '2. 中段给出看得见的价值证据：结构、材质、操作反馈或使用结果，必须来自商品图可见事实。',
    '3. 体验结果要具体：用完之后的状态、感受或效率变化。',
    '4. 结尾给出满足感或分享冲动，让观众觉得“值”。',
    '5. 每个镜头只承担一个主要 shot_type 与一个主要 timeline_roles 阶段（hook / establish / experience / proof / payoff）。',
    '',
    '【目标时长与关键帧原则】',
    `每个分镜表总时长约 ${seconds} 秒，允许上下浮动 2 秒，所有镜头 duration 之和必须落在这个范围内。`,
    '只有需要一张新的关键帧（新的机位、新的场景或新的主体状态）时才新开一个镜头；单个镜头最长 15 秒，总时间轴不超过 15 秒时只输出一个镜头。',
    '镜头数量由时间轴自然长出，不套用固定模板，不平均切分时长，不为每个商品角度单独开镜头。',
    '同一镜头内的动作变化、景别变化和切换写成 motion_prompt 中的时间段，例如 "0-3s …，3-7s …"。',
    '',
    '【本次方向规格】',
    directionSpecification(directions.map((d) => ({ ...d }))),
    '每个方向只输出一个分镜表，set_id 固定为 "A"。',
    '',
    '【导演参数】',
    ...directorLines(settings),
    '',
    '【本批次已完成方向：必须避让】',
    '无：这是本批次第一个方向。',
    '',
    '【商品与图片事实】',
    '- 只使用图片中可见的事实；看不到的功能、参数、配件一律不写。',
    '- images[0] 是商品主视角，也是商品身份的唯一依据；其余图片是补充视角或场景、人物、道具参考。',
    '- 商品的结构、颜色、材质、比例、LOGO 与文字是受保护的，任何镜头都不得改变、替换或凭空添加。',
    '- 画面整体明亮，商品主体清晰可读，不使用让商品看不清的暗调或强烈色偏。',
    '- 每个镜头给出 0 到 3 个 director_modes，只能从 wear_fit_identity、interaction_operation、transformation_result、material_craft、spatial_scale_lifestyle、sensory_desire、packaging_brand_ritual、form_factor_feature 中选择，并写明 evidence_from_images、proof_goal 与 safe_motion_boundary。',
    '',
    '【触感与材质动作编排】',
    '- 手部只触碰商品真实可触达的表面：握持、抚过、按压按键、拧开、翻转、打开可开合的部件。',
    '- 真实操作要与商品结构对应；不虚构弹性、变形、发光、自动运动等图片中看不出的功能。',
    '- 材质用光线和近距离动作表现：扫光看纹理、指尖滑过看细腻度、轻敲看硬度，不夸大。',
    '',
    '【模特与商品经典交互（消费 modelPersona / sceneContext 的硬约束）】',
    '- modelPersona.presence 为“有”：人物必须出镜，static_prompt 写完整人物形象（发型或妆容、服装、姿态至少两项，与参考图一致），motion_prompt 写具体的体验动作（手持、穿戴、操作、试用、落座等）。',
    '- modelPersona.presence 为“无”或“不可辨”：以商品与手部为主，可出现不露脸的手部或局部，不编造具体人物身份。',
    '- sceneContext 缺失时按没有人物处理；有场景时沿用其场所、光线、色调和道具，不另换场景。',
    '',
    '【单方向故事与分镜】',
    '- 全片是一个完整的小故事：开场、推进、证据、收束，每个镜头的末状态就是下一镜头的起点。',
    '- 每个镜头写 frame_contract：start_state 与关键帧一致，beats 从 0 秒连续覆盖到该镜头 duration，前一段的 to_state 就是后一段的 from_state；确需跳变时在 cut_reason 写明动作、视线、声音、构图或信息揭示的切换动机；最后一段的 to_state 与 end_state 一致，next_shot_handoff 写明交给下一镜头的锚点。',
    '- tempo_plan 的每段给出 tempo（快/中/慢）、intensity（轻/中/强）、information_density（低/中/高）、pause_after（无/短停顿/明显停顿）与 motion_function（钩子/动作推进/证据揭示/结果收束/品牌停留/连续展示）。',
    '',
    '【关键帧与动态提示词】',
    '- 所有提示词只用中文自然语言，不出现字段名、标签或编号式说明。',
    '- static_prompt 是该镜头第 0 秒的画面，供绘图模型生成关键帧：写清主体、构图、景别、场景、光线和商品状态。',
    '- motion_prompt 是给图生视频模型的分时间段动作：每段写时间范围、主体动作、运镜和节奏，第一段的画面与 static_prompt 完全一致。',
    '- 不写镜头时长、镜头类型等编排字段，它们已经在 JSON 的其它字段中。',
    '',
    '【音频】',
    '- 全片只有一个说话人、一种音色、一种语速与响度，一种音乐风格贯穿始终。',
    '- tts_text 是该镜头的口播，连起来就是 global_audio_plan.ttsFullScript；口播与画面同时讲同一件事。',
    '- background_music 写该镜头的音乐状态与音效点；global_audio_plan 写全片的说话风格、响度、音乐风格、节奏、混音比例与音效一致性规则。',
    '',
    '【输出协议】',
    '- 只输出一个 JSON 对象，顶层结构与下方参考输出结构一致，不输出任何说明文字。',
    '- directions 中只包含本方向，direction_id 与 direction_label 与方向规格一致。',
    '- 时间统一用秒：duration 为数字，time_range 与 motion_prompt 中的时间段写成 "0-3s" 或 "0~3s"。',
    '',
    '【JSON 严格性硬约束（必须遵守，否则后端无法解析，前端看不到分镜）】',
    '1. 字符串值内部不得出现英文双引号，需要引用时使用中文引号「」或“”。',
    '2. 每个分镜表只有一个 shots 数组，不得拆成多个数组或重复输出。',
    '3. 所有括号与方括号成对闭合，不留多余逗号。',
    '4. 同一对象内的键不得重复。',
    '5. 每个镜头的字段完整输出，不得只写一半。',
    '6. 时间轴必须覆盖目标时长，镜头 duration 之和与目标时长的偏差不超过 2 秒。',
    '7. 不得照抄空 schema，所有字段写入真实内容。',
    '8. 不得保留任何尖括号占位符或示例说明。',
    '',
    '【参考输出结构（每个 direction 必须遵循的最小骨架）】',
    json(storyboardSkeleton(!!options.merged)),
  );
  return sections.join('\n');
}
