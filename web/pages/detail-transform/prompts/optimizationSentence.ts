// The page's optimisation line. Only the target, the category and the place the product
// blends into enter the drawing text; the rest of a goal text is analysis talk.

/** Checked in this order: "完美融入" must win over its own tail "融入". */
const PLACE_WORDS = ['完美融入', '融入', '适合', '适配', '适应'];
const PLACE_TAIL = /^[^，。、；]{1,20}/;
const PLACE_SUFFIX = /(?:场景|环境|氛围)$/;

export function placeFromGoal(goal: string): string {
  for (const word of PLACE_WORDS) {
    for (let at = goal.indexOf(word); at >= 0; at = goal.indexOf(word, at + 1)) {
      const tail = PLACE_TAIL.exec(goal.slice(at + word.length));
      if (tail) return tail[0].replace(PLACE_SUFFIX, '').trim();
    }
  }
  return '';
}

export function optimizationSentence(category: string, target: string, goal: string): string {
  const place = placeFromGoal(goal);
  const ending = place ? `。完美融入${place}。` : '。';
  if (target) return `替换参考图中的${target}为商品图中的${category ? `${category}商品` : '商品'}${ending}`;
  if (category) return `将商品图中的${category}商品融入参考详情图中${ending}`;
  return `替换参考图中的目标旧商品为商品图中的新商品${ending}`;
}
