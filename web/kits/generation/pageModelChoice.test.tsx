import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useStore } from '../../shell/store';
import { usePageModelChoice } from './pageModelChoice';

const DRAW_A = { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true };
const DRAW_B = { id: 12, model_name: 'draw-b', model_type: 'image', is_active: true };
const SEEDREAM = { id: 13, model_name: 'seedream-4', model_type: 'image', is_active: true };
const LLM_A = { id: 21, model_name: 'llm-a', model_type: 'language', is_active: true, capabilities: ['image_analysis'] };
const LLM_B = { id: 22, model_name: 'llm-b', model_type: 'language', is_active: true, capabilities: ['image_understanding'] };
const TEXT_ONLY = { id: 23, model_name: 'llm-text', model_type: 'language', is_active: true, capabilities: ['text'] };

function offer(models: object[]) {
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  act(() => useStore.setState({ modelConfigs: models } as never));
}

beforeEach(() => {
  localStorage.clear();
  useStore.setState({ selectedDrawingModel: '', selectedLanguageModel: '' } as never);
  offer([DRAW_A, DRAW_B, SEEDREAM, LLM_A, LLM_B, TEXT_ONLY]);
});

describe('page model choice', () => {
  it.each([
    ['all', ['11', '12', '13']],
    ['set', ['11', '12']],
  ] as const)('the %s list, analysis models only those that read images', (list, drawing) => {
    const { result } = renderHook(() => usePageModelChoice(list));
    expect(result.current.drawingModels.map((o) => o.value)).toEqual(drawing);
    expect(result.current.languageModels.map((o) => o.value)).toEqual(['21', '22']);
  });

  it('opens on the shell pick (by model name), else the first, and keeps a choice while offered', () => {
    useStore.setState({ selectedDrawingModel: 'draw-b', selectedLanguageModel: 'gone' } as never);
    const { result } = renderHook(() => usePageModelChoice('set'));
    expect([result.current.drawingModel, result.current.languageModel]).toEqual(['12', '21']);
    act(() => {
      result.current.setDrawingModel('11');
      result.current.setLanguageModel('22');
    });
    offer([DRAW_A, DRAW_B, LLM_A, LLM_B]);
    expect([result.current.drawingModel, result.current.languageModel]).toEqual(['11', '22']);
  });

  it('replaces choices the new configs no longer offer', () => {
    useStore.setState({ selectedDrawingModel: '12', selectedLanguageModel: '22' } as never);
    const { result } = renderHook(() => usePageModelChoice('all'));
    act(() => {
      result.current.setDrawingModel('11');
      result.current.setLanguageModel('21');
    });
    offer([DRAW_B, SEEDREAM, LLM_B]);
    expect([result.current.drawingModel, result.current.languageModel]).toEqual(['12', '22']);
    offer([SEEDREAM]);
    expect([result.current.drawingModel, result.current.languageModel]).toEqual(['13', '']);
  });
});
