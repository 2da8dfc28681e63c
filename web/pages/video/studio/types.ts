// Records of the product video studio: directions, storyboard shots and what the analysis
// reads into them, the work rows and the whole page state. Fields are added over time, never
// renamed: saved video sets and page memory carry these shapes.
import type { ShotFiles } from '../../../services/gallery/videoSetManifest';
import type {
  DirectionPreset,
  DirectorModeName,
  ProductDirectorSettings,
  StoryboardContract,
  TimelineRole,
} from '../../../presets/videoStudio';

export type { DirectorModeName, StoryboardContract, TimelineRole, ProductDirectorSettings };

// ---------------------------------------------------------------------------
// Shot structures read from answers
// ---------------------------------------------------------------------------

export interface DirectorMode {
  mode: DirectorModeName;
  priority: number;
  evidenceFromImages: string;
  proofGoal: string;
  safeMotionBoundary: string;
}

export interface ProofStrategy {
  primaryMode?: DirectorModeName;
  supportingModes: DirectorModeName[];
  purchaseQuestion: string;
  visibleProof: string;
  unsupportedClaims: string;
}

export interface FrameBeat {
  startSecond: number;
  endSecond: number;
  fromState: string;
  triggerAction: string;
  cameraAction: string;
  cutReason: string;
  visualFocus: string;
  visibleEvidence: string;
  toState: string;
}

export type HandoffAnchor = 'action' | 'visual' | 'sound' | 'emotion' | 'theme';

export interface NextShotHandoff {
  anchorType: HandoffAnchor;
  anchorDescription: string;
  handoffPurpose: string;
}

export interface FrameContract {
  startState: string;
  beats: FrameBeat[];
  endState: string;
  nextShotHandoff?: NextShotHandoff;
}

export interface TempoBeat {
  startSecond: number;
  endSecond: number;
  tempo: string;
  intensity: string;
  informationDensity: string;
  pauseAfter: string;
  motionFunction: string;
}

export interface TempoPlan {
  curve: string;
  beats: TempoBeat[];
  fastMoment: string;
  proofPause: string;
  closeMoment: string;
}

export type EvidenceStatus = 'satisfied' | 'partial' | 'missing' | 'ambiguous';
export type EvidenceSource = 'static' | 'motion' | 'tts' | 'audio' | 'mixed';

export interface SemanticEvidence {
  beatId: string;
  status: EvidenceStatus;
  source: EvidenceSource;
  timeRange: string;
  evidence: string;
  causalReason: string;
  confidence: number;
}

export type CtaPolicy = 'required' | 'optional' | 'none';

export interface TvcCreativeContract {
  brandProposition: string;
  visualMotif: string;
  productRevealBeat: string;
  proofBeat: string;
  brandPayoffBeat: string;
  audioArc: string;
  ctaPolicy: CtaPolicy;
  noCtaReason: string;
}

export interface PersonaPolicy {
  storyboardRequirement: 'required' | 'optional' | 'forbidden';
  identityUsage: 'exact' | 'forbidden';
  styleTransferAllowed: boolean;
  commercialUseRisks: string[];
}

/** One finding of the direction-contract check. */
export interface ContractWarning {
  code: string;
  directionId: string;
  directionLabel: string;
  shotId?: string;
  message: string;
  source: 'contract' | 'submit';
}

export interface CheckFinding {
  code: string;
  message: string;
  shotId?: string;
}

// ---------------------------------------------------------------------------
// Analysis records
// ---------------------------------------------------------------------------

export interface ModelPersona {
  gender?: string;
  ageRange?: string;
  skinTone?: string;
  facialFeatures?: string;
  hairStyle?: string;
  styling?: string;
  clothing?: string;
  vibe?: string;
  pose?: string;
  transferable?: string[];
  notes?: string;
  summary?: string;
}

export interface SceneContext {
  sceneType: string;
  setting: string;
  lighting: string;
  palette: string;
  props: string[];
  atmosphere: string;
  notes: string;
}

export interface ProductFacts {
  productName: string;
  category: string;
  structure: string;
  color: string;
  material: string;
  sellingPoints: string[];
  primaryProductView: string;
  detectedViews: string[];
  missingViews: string[];
  usableMotionLanguage: string[];
  motionRiskWarning: string;
  mustKeep: string[];
  mustNotChange: string[];
  modelPersona?: ModelPersona;
  sceneContext?: SceneContext;
  personaPolicy: PersonaPolicy;
}

export interface CampaignPlan {
  directionId: string;
  directionLabel: string;
  campaignRole: string;
  primaryPurchaseReason: string;
  valueHook: string;
  valueProof: string;
  experiencePayoff: string;
  sharingPayoff: string;
  targetAudienceState: string;
  hookType: string;
  primaryScene: string;
  proofType: string;
  payoffType: string;
  tempoCurve: string;
  avoidFromOtherDirections: string[];
}

/** The film's one voice and one music, as the analysis plans them. */
export interface GlobalAudioPlan {
  ttsFullScript?: string;
  ttsStyle?: string;
  ttsLoudness?: string;
  voiceConsistency?: string;
  backgroundMusic?: string;
  musicTempo?: string;
  mixingRule?: string;
  musicEmotion?: string;
  soundEffects?: string | string[];
  soundConsistencyRule?: string;
  musicMode?: string;
  musicTitle?: string;
  musicInstrumental?: boolean;
  musicStyleDesc?: string;
  lyrics?: string;
  [key: string]: unknown;
}

// ---------------------------------------------------------------------------
// Directions and shots
// ---------------------------------------------------------------------------

export type MusicMode = 'inspiration' | 'lyrics';

/** The per-direction narration and music fields the page edits and generates. */
export interface DirectionAudio {
  globalTtsScript?: string;
  globalMusicDesc?: string;
  globalTtsStyle?: string;
  globalAudioUrl?: string;
  globalMusicUrl?: string;
  useGlobalTtsInCompose?: boolean;
  useGlobalMusicInCompose?: boolean;
  musicTitle?: string;
  musicMode?: MusicMode | string;
  musicInstrumental?: boolean;
  musicStyleDesc?: string;
  globalMusicLyrics?: string;
  ttsVoiceId?: string;
  ttsEmotion?: string;
  ttsSpeed?: number;
  ttsPitch?: number;
  audioLocalPath?: string;
  audioRemoteUrl?: string;
  musicLocalPath?: string;
  musicRemoteUrl?: string;
}

export interface Direction extends Omit<DirectionPreset, 'tempoPlan'>, DirectionAudio {
  /** A text of the built-in table, or the plan an answer gave. */
  tempoPlan?: string | TempoPlan;
  storyboardContract?: StoryboardContract;
  semanticEvidence?: SemanticEvidence[];
  tvcCreativeContract?: TvcCreativeContract;
  /** Clone directions are listed as enabled. */
  enabled?: boolean;
}

export interface ShotTimeline {
  start: string;
  end: string;
  duration: string;
  transition: string;
}

export type ShotClass = 'A_simple' | 'B_human_interaction' | 'C_complex_scene';

export interface ModelRouting {
  shotClass: ShotClass;
  reason: string;
}

export type ShotStatus =
  | 'draft'
  | 'storyboard_generating'
  | 'storyboard_done'
  | 'video_generating'
  | 'video_done'
  | 'audio_mixed'
  | 'failed';

/** The nine strategy texts every shot may carry. */
export const STRATEGY_KEYS = [
  'categoryStrategy',
  'visualStyleStrategy',
  'lightingStrategy',
  'cameraStrategy',
  'rhythmStrategy',
  'audioStrategy',
  'drawingModelStrategy',
  'videoModelStrategy',
  'timelineStrategy',
] as const;
export type StrategyKey = (typeof STRATEGY_KEYS)[number];

/** One storyboard shot. Its id joins direction, set and shot with "-"; the part before the last "-" names its set. */
export interface CloneShot extends Partial<Record<StrategyKey, string>> {
  id: string;
  index: number;
  title: string;
  duration: string;
  shotType: string;
  timelineRoles: TimelineRole[];
  shotTarget: string;
  modelHint: string;
  selected: boolean;
  previewFrameDescription: string;
  staticPrompt: string;
  motionPrompt: string;
  ttsText: string;
  backgroundAudio: string;
  directorModes: DirectorMode[];
  categoryGroup: string;
  isWearable: boolean;
  proofStrategy?: ProofStrategy;
  frameContract?: FrameContract;
  personaPolicy?: PersonaPolicy;
  tempoPlan?: TempoPlan;
  globalAudioMaster: string;
  timeline: ShotTimeline;
  modelRouting: ModelRouting;
  qualitySummary: string;
  /** Per-aspect consistency targets the answer gave (product, camera, motion, lighting, brand). */
  qualityTargets?: Record<string, string>;
  referenceShotMapping?: unknown;
  directionGoal?: string;
  status: ShotStatus;
  // keyframe
  previewLocalPath?: string;
  previewRemoteUrl?: string;
  previewImageUrl?: string;
  // clip
  videoTaskId?: number | string;
  videoLocalPath?: string;
  videoPreviewUrl?: string;
  videoRemoteUrl?: string;
  previewMode?: 'image' | 'video';
  // shot narration
  audioLocalPath?: string;
  audioRemoteUrl?: string;
  audioUrl?: string;
  // clip mixed with its narration
  mixedVideoLocalPath?: string;
  mixedVideoUrl?: string;
  // video set
  videoSetGroupId?: string;
  videoSetFiles?: ShotFiles;
}

// ---------------------------------------------------------------------------
// Work rows and page state
// ---------------------------------------------------------------------------

export type OutputKind = 'internal' | 'final_work' | 'manual_editor';

export interface WorkRow {
  id: string;
  label: string;
  /** Display text of the row's state. */
  status: string;
  shotId?: string;
  directionId?: string;
  outputKind: OutputKind;
  videoUrl?: string;
  audioUrl?: string;
  remoteUrl?: string;
  audioRemoteUrl?: string;
  localPath?: string;
  audioLocalPath?: string;
  error?: string;
  /** The service task the row follows, when it follows one. */
  taskId?: number | string;
  /** Which waiter follows the row; after a reload clips also resume from their rows, every role from its task. */
  role?: 'clip' | 'narration' | 'music';
}

export type StudioMode = 'reference_image_video' | 'video_clone';

export interface StoryboardReviewDirection {
  direction_id?: string;
  direction_label?: string;
  direction_score?: number;
  issues?: unknown;
  suggestions?: unknown;
  [key: string]: unknown;
}

export interface StoryboardReview {
  overall_score?: number;
  overall_comments?: string;
  directions_review?: StoryboardReviewDirection[];
  global_issues?: unknown;
  optimization_priority?: unknown;
  [key: string]: unknown;
}

export interface StudioState {
  mode: StudioMode;
  productImages: string[];
  refImages: string[];
  referenceVideos: string[];
  /** Measured lengths (seconds) of reference videos, by address. */
  referenceVideoDurations: Record<string, number>;
  supplementalHint: string;

  selectedImageAnalysisModel: string;
  selectedVideoAnalysisModel: string;
  selectedDrawingModel: string;
  selectedVideoModel: string;
  selectedCloneModel: string;
  selectedSpeechModel: string;
  selectedMusicModel: string;
  duration: string;
  totalDuration: string;
  productDirectorSettings: ProductDirectorSettings;
  ratio: string;
  resolution: string;

  directions: Direction[];
  /** Directions of the clone analyses, shown in clone mode. */
  cloneDirections: Direction[];
  activeDirectionId: string;
  enabledDirections: string[];
  activeSetId: string;

  cloneShots: CloneShot[];
  storyboardWarnings: string[];
  productAnalysisText: string;
  cloneAnalysisText: string;
  shotDirectionReviewResult: StoryboardReview | null;
  reviewModalVisible: boolean;

  tasks: WorkRow[];

  analyzingProduct: boolean;
  analyzingClone: boolean;
  generatingStoryboard: boolean;
  submittingStoryboard: Record<string, boolean>;
  submitting: Record<string, boolean>;
  reviewingShotDirections: boolean;
  optimizingShotDirections: boolean;
  generatingTts: boolean;
  generatingMusic: boolean;
  mixingAudio: boolean;
  assembling: boolean;
  /** How far the host's ffmpeg is with the film (0-100) while it composes; unknown in a browser. */
  composePercent?: number;
  /** Why the last composition failed, until the next one starts. */
  composeFailure?: string;
  galleryRefreshKey: number;
}
