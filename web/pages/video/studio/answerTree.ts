// Finding one's way in an analysis answer: ids cleaned for shot ids, and the first object or
// list anywhere in the answer that has the keys a reader looks for.
import { isPlainObject, text, type JsonObject } from './readers';

/** A set id as it goes into shot ids: only letters, digits, "_" and "-". */
export function cleanSetId(value: unknown, fallback: string): string {
  const t = text(value).replace(/[^a-zA-Z0-9_-]/g, '_');
  return t || fallback;
}

/**
 * A direction or shot part of a new shot id. A dash inside it would move the shot into
 * another set, since the set is read as everything before the last dash.
 */
export function cleanIdPart(value: unknown, fallback: string): string {
  return cleanSetId(value, fallback).replace(/-/g, '_');
}

// ---------------------------------------------------------------------------
// Walking an answer
// ---------------------------------------------------------------------------

/** The first object, depth first and parents before children, that satisfies `test`. */
export function findObject(value: unknown, test: (o: JsonObject) => boolean): JsonObject | undefined {
  if (isPlainObject(value)) {
    if (test(value)) return value;
    for (const v of Object.values(value)) {
      const hit = findObject(v, test);
      if (hit) return hit;
    }
  } else if (Array.isArray(value)) {
    for (const v of value) {
      const hit = findObject(v, test);
      if (hit) return hit;
    }
  }
  return undefined;
}

export function findList(value: unknown, test: (first: unknown) => boolean): unknown[] | undefined {
  if (Array.isArray(value)) {
    if (value.length && test(value[0])) return value;
    for (const v of value) {
      const hit = findList(v, test);
      if (hit) return hit;
    }
  } else if (isPlainObject(value)) {
    for (const v of Object.values(value)) {
      const hit = findList(v, test);
      if (hit) return hit;
    }
  }
  return undefined;
}

export const hasKey = (o: unknown, keys: readonly string[]) => isPlainObject(o) && keys.some((k) => o[k] !== undefined && o[k] !== null);
export const firstObject = (v: unknown): JsonObject | undefined => (Array.isArray(v) ? v.find(isPlainObject) : isPlainObject(v) ? v : undefined);
