// The trust screen's ready prompt, one text for both structures that have templates.

export const TRUST_TEMPLATE_GOAL = '让消费者相信“值得买、用得放心”';

export const TRUST_TEMPLATE_PROMPT = '';
