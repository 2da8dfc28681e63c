import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { ModelSelect, modelIconKey } from './ModelSelect';

describe('ModelSelect', () => {
  it.each([
    ['sora-2', undefined, 'sora'],
    ['gpt-image-2', undefined, 'openai'],
    ['nano-banana-2', undefined, 'banana'],
    ['doubao-seedream-4', undefined, 'seedream'],
    ['voice-clone-x', undefined, 'voice_clone'],
    ['whatever', 'minimax_h3', 'minimax_h3'],
    ['whatever', 'none', 'default'],
    [undefined, undefined, 'default'],
  ])('icon of %s (%s) is %s', (name, type, key) => expect(modelIconKey(name, type)).toBe(key));

  it('shows the chosen option with its label', () => {
    render(<ModelSelect value="1001" options={[{ label: 'Nano Banana 2', value: '1001', _modelName: 'nano-banana-2', _brandAlias: '灵感工匠', _sortOrder: 1 }]} />);
    expect(screen.getByText('Nano Banana 2')).toBeTruthy();
  });
});
