// The decorator switch of the prompt box: while on, the seller edits the base prompt and the box
// shows it with the chosen style and a drawn scene appended; switching it on also fills the
// model's automatic negative prompt, switching it off gives the base prompt back.

import { useState } from 'react';
import { baseAfterEdit, buildAutoNegativePrompt, decorate, decorationOf, drawScenePart } from './promptEnhancer';

export interface DecoratorState {
  on: boolean;
  style: string;
  scene: string;
  /** The seller's own prompt, without the decoration. */
  base: string;
  scenePart: string;
}

export interface Decorator {
  decor: DecoratorState;
  toggle: (on: boolean) => void;
  /** The prompt box's edit: the base prompt follows it while the decorator is on. */
  onPromptChange: (text: string) => void;
  chooseStyle: (style: string) => void;
  chooseScene: (scene: string) => void;
}

export function useDecorator(prompt: string, setPrompt: (text: string) => void, setNegativePrompt: (text: string) => void, modelName: string): Decorator {
  const [decor, setDecor] = useState<DecoratorState>({ on: false, style: '默认', scene: '默认', base: '', scenePart: '' });
  const decoration = decorationOf(decor.style, decor.scenePart);
  const show = (base: string, style: string, scenePart: string) => setPrompt(decorate(base, decorationOf(style, scenePart)));

  const toggle = (on: boolean) => {
    if (on) {
      const scenePart = drawScenePart(decor.scene);
      setDecor({ ...decor, on, base: prompt, scenePart });
      show(prompt, decor.style, scenePart);
      setNegativePrompt(buildAutoNegativePrompt(modelName));
    } else {
      setDecor({ ...decor, on });
      setPrompt(decor.base);
    }
  };
  const onPromptChange = (text: string) => {
    if (!decor.on) return setPrompt(text);
    const base = baseAfterEdit(text, decor.base, decoration);
    setDecor({ ...decor, base });
    setPrompt(decorate(base, decoration));
  };
  const chooseStyle = (style: string) => {
    setDecor({ ...decor, style });
    show(decor.base, style, decor.scenePart);
  };
  const chooseScene = (scene: string) => {
    const scenePart = drawScenePart(scene);
    setDecor({ ...decor, scene, scenePart });
    show(decor.base, decor.style, scenePart);
  };
  return { decor, toggle, onPromptChange, chooseStyle, chooseScene };
}
