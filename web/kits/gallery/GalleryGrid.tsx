// The grid of folder tiles and entry tiles. Only the rows in view (and a few around them) are
// in the document, so a folder of thousands of images scrolls as lightly as one of twenty; a
// tile asks for its display address when it comes into view.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type DragEvent, type MouseEvent, type ReactNode } from 'react';
import { Checkbox, Empty, Spin } from 'antd';
import type { GalleryEntry } from '../../services/gallery/listImages';

export const TILE_WIDTH = 168;
export const TILE_HEIGHT = 196;
export const TILE_GAP = 12;
const OVERSCAN_ROWS = 2;
const FALLBACK_VIEW = { width: 960, height: 600 };
const TILE_TITLE = '点击预览 · Ctrl+点击多选 · 拖拽移入文件夹';

export interface GalleryGridProps {
  entries: GalleryEntry[];
  selectedIds: ReadonlySet<string>;
  loading?: boolean;
  height?: number | string;
  onToggle?: (entry: GalleryEntry) => void;
  onDelete?: (entry: GalleryEntry) => void;
  onPreview?: (entry: GalleryEntry) => void;
  onMetadata?: (entry: GalleryEntry) => void;
  onEnterFolder?: (folder: GalleryEntry) => void;
  onDropOnFolder?: (folder: GalleryEntry, dragged: GalleryEntry) => void;
  onCtrlClick?: (entry: GalleryEntry) => void;
  onFolderMenu?: (folder: GalleryEntry, event: MouseEvent) => void;
  onContextMenu?: (entry: GalleryEntry, event: MouseEvent) => void;
  onBackgroundMenu?: (event: MouseEvent) => void;
  onScroll?: () => void;
  emptyText?: ReactNode;
}

// The entry being dragged; drop targets read it (the drag data itself carries only its id).
let dragging: GalleryEntry | null = null;
export const currentDrag = () => dragging;

/** The selection with the entry added, or taken out when it was in. */
export function toggledSelection(selected: ReadonlySet<string>, entry: GalleryEntry): Set<string> {
  const next = new Set(selected);
  if (next.has(entry.id)) next.delete(entry.id);
  else next.add(entry.id);
  return next;
}

export function isVideoLikeSet(entry: GalleryEntry): boolean {
  return (entry.setImages ?? []).some((m) => m.mediaType === 'video') || entry.name.includes('完整成片');
}

/** What a listing shows: the tab, category and folder of its entries ("" when empty). */
export function listingOf(entries: readonly GalleryEntry[]): string {
  const first = entries[0];
  if (!first) return '';
  const folder = first.path.replace(/[\\/][^\\/]*$/, '');
  return `${first.tab}|${first.category}|${folder}`;
}

/** The entry's address to show; null while it is being fetched, '' when there is none. */
function useDisplayUrl(entry: GalleryEntry): string | null {
  const [url, setUrl] = useState<string | null>(entry.url || (entry.getUrl ? null : ''));
  useEffect(() => {
    setUrl(entry.url || (entry.getUrl ? null : ''));
    if (entry.url || !entry.getUrl) return;
    let alive = true;
    entry
      .getUrl()
      .then((u) => alive && setUrl(u || ''))
      .catch(() => alive && setUrl(''));
    return () => {
      alive = false;
    };
  }, [entry]);
  return url;
}

/**
 * A tile's caption in two parts: the head gives way with an ellipsis, the tail (the end that tells
 * the files of one batch apart: "_2.png", "_3.png") is always shown.
 */
export function captionParts(name: string, tail = 10): [string, string] {
  return name.length <= tail + 6 ? [name, ''] : [name.slice(0, -tail), name.slice(-tail)];
}

function Thumb({ entry }: { entry: GalleryEntry }) {
  const url = useDisplayUrl(entry);
  const [broken, setBroken] = useState(false);
  useEffect(() => setBroken(false), [url]);
  const box = { width: '100%', height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 32, color: '#bbb' } as const;
  if (entry.mediaType === 'audio') return <div style={box}>🎵</div>;
  if (url === null) return <div style={box} />;
  // A picture that cannot be fetched or drawn says so on its tile.
  if (broken || (!url && entry.getUrl)) return <div style={box} data-testid="tile-broken" title="图片无法显示">⚠</div>;
  if (!url) return <div style={box}>📄</div>;
  if (entry.mediaType === 'video')
    return <video src={url} muted preload="metadata" style={{ width: '100%', height: '100%', objectFit: 'cover' }} onError={() => setBroken(true)} />;
  return <img src={url} alt={entry.name} draggable={false} loading="lazy" style={{ width: '100%', height: '100%', objectFit: 'cover' }} onError={() => setBroken(true)} />;
}

interface TileProps {
  entry: GalleryEntry;
  selected: boolean;
  style: React.CSSProperties;
  props: GalleryGridProps;
}

const EntryTile = memo(function EntryTile({ entry, selected, style, props }: TileProps) {
  const onClick = (e: MouseEvent) => {
    if (e.ctrlKey || e.metaKey) {
      (props.onCtrlClick ?? props.onToggle)?.(entry);
      return;
    }
    props.onPreview?.(entry);
  };
  const onDragStart = (e: DragEvent) => {
    dragging = entry;
    e.dataTransfer.effectAllowed = 'copyMove';
    e.dataTransfer.setData('text/plain', entry.id);
  };
  const count = entry.setCount ?? entry.setImages?.length ?? 0;
  return (
    <div
      data-testid="gallery-tile"
      data-name={entry.name}
      title={TILE_TITLE}
      draggable
      onDragStart={onDragStart}
      onDragEnd={() => (dragging = null)}
      onClick={onClick}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        props.onContextMenu?.(entry, e);
      }}
      style={{
        ...style,
        borderRadius: 8,
        border: selected ? '2px solid #1677ff' : '1px solid #f0f0f0',
        background: '#fff',
        overflow: 'hidden',
        cursor: 'pointer',
        boxSizing: 'border-box',
      }}
    >
      <div style={{ position: 'relative', height: TILE_HEIGHT - 34, background: '#fafafa' }}>
        <Thumb entry={entry} />
        <div style={{ position: 'absolute', top: 4, left: 6 }} onClick={(e) => e.stopPropagation()}>
          <Checkbox checked={selected} onChange={() => props.onToggle?.(entry)} aria-label="选择" />
        </div>
        {entry.setKind && (
          <span
            data-testid="set-badge"
            style={{ position: 'absolute', top: 4, right: 6, background: 'rgba(22,119,255,0.9)', color: '#fff', borderRadius: 10, padding: '0 8px', fontSize: 12 }}
          >
            {`套 ${count}${isVideoLikeSet(entry) ? '项' : '张'}`}
          </span>
        )}
        {selected && props.onDelete && (
          <button
            type="button"
            aria-label="删除"
            onClick={(e) => {
              e.stopPropagation();
              props.onDelete?.(entry);
            }}
            style={{ position: 'absolute', bottom: 4, right: 6, border: 'none', borderRadius: 10, background: '#ff4d4f', color: '#fff', width: 20, height: 20, cursor: 'pointer' }}
          >
            ×
          </button>
        )}
        {props.onMetadata && entry.mediaType !== 'audio' && entry.mediaType !== 'video' && (
          <button
            type="button"
            onClick={(e) => {
              e.stopPropagation();
              props.onMetadata?.(entry);
            }}
            style={{ position: 'absolute', bottom: 4, left: 6, border: 'none', borderRadius: 4, background: 'rgba(0,0,0,0.45)', color: '#fff', fontSize: 11, padding: '1px 6px', cursor: 'pointer' }}
          >
            查看元数据
          </button>
        )}
      </div>
      <TileCaption name={entry.name} />
    </div>
  );
});

function TileCaption({ name }: { name: string }) {
  const [head, tail] = captionParts(name);
  return (
    <div title={name} data-testid="tile-caption" style={{ display: 'flex', padding: '6px 8px', fontSize: 12, whiteSpace: 'nowrap' }}>
      <span style={{ overflow: 'hidden', textOverflow: 'ellipsis', minWidth: 0 }}>{head}</span>
      {tail && <span style={{ flex: 'none' }}>{tail}</span>}
    </div>
  );
}

const FolderTile = memo(function FolderTile({ entry, style, props }: Omit<TileProps, 'selected'>) {
  const [over, setOver] = useState(false);
  return (
    <div
      data-testid="gallery-folder"
      data-name={entry.name}
      onClick={() => props.onEnterFolder?.(entry)}
      onDoubleClick={() => props.onEnterFolder?.(entry)}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        props.onFolderMenu?.(entry, e);
      }}
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        const d = dragging;
        dragging = null;
        if (d && d.id !== entry.id) props.onDropOnFolder?.(entry, d);
      }}
      style={{
        ...style,
        borderRadius: 8,
        border: over ? '2px dashed #1677ff' : '1px solid #f0f0f0',
        background: over ? '#e6f4ff' : '#fffbe6',
        cursor: 'pointer',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        boxSizing: 'border-box',
      }}
    >
      <div style={{ fontSize: 56 }}>📁</div>
      <div style={{ fontSize: 13, maxWidth: '90%', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{entry.name}</div>
    </div>
  );
});

export function GalleryGrid(props: GalleryGridProps) {
  const { entries, selectedIds, loading, height = '100%' } = props;
  const ref = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ width: 0, height: 0 });
  const [scrollTop, setScrollTop] = useState(0);
  const frame = useRef<number | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setView({ width: el.clientWidth, height: el.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  // Folders first, then the files, in listing order.
  const ordered = [...entries.filter((e) => e.isDir), ...entries.filter((e) => !e.isDir)];

  const listed = listingOf(entries);
  useEffect(() => {
    // Another folder or category starts at its top; the same one listed again (a result saved
    // into it, a refresh) keeps the place the seller scrolled to.
    if (ref.current) ref.current.scrollTop = 0;
    setScrollTop(0);
  }, [listed]);

  const onScroll = useCallback(() => {
    props.onScroll?.();
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      if (ref.current) setScrollTop(ref.current.scrollTop);
    });
  }, [props]);

  useEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
  }, []);

  const width = view.width || FALLBACK_VIEW.width;
  const viewHeight = view.height || FALLBACK_VIEW.height;
  const columns = Math.max(1, Math.floor((width - TILE_GAP + TILE_GAP) / (TILE_WIDTH + TILE_GAP)));
  const rowHeight = TILE_HEIGHT + TILE_GAP;
  const rows = Math.ceil(ordered.length / columns);
  const firstRow = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN_ROWS);
  const lastRow = Math.min(rows - 1, Math.ceil((scrollTop + viewHeight) / rowHeight) + OVERSCAN_ROWS);

  const tiles: ReactNode[] = [];
  for (let r = firstRow; r <= lastRow; r++) {
    for (let c = 0; c < columns; c++) {
      const i = r * columns + c;
      const entry = ordered[i];
      if (!entry) break;
      const style: React.CSSProperties = { position: 'absolute', top: r * rowHeight, left: c * (TILE_WIDTH + TILE_GAP), width: TILE_WIDTH, height: TILE_HEIGHT };
      tiles.push(
        entry.isDir ? (
          <FolderTile key={entry.id} entry={entry} style={style} props={props} />
        ) : (
          <EntryTile key={entry.id} entry={entry} selected={selectedIds.has(entry.id)} style={style} props={props} />
        ),
      );
    }
  }

  return (
    <div
      ref={ref}
      data-testid="gallery-grid"
      onScroll={onScroll}
      onContextMenu={(e) => {
        e.preventDefault();
        props.onBackgroundMenu?.(e);
      }}
      style={{ position: 'relative', height, overflowY: 'auto', overflowX: 'hidden', padding: 4 }}
    >
      {loading && (
        <div style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', zIndex: 2, background: 'rgba(255,255,255,0.5)' }}>
          <Spin />
        </div>
      )}
      {!loading && ordered.length === 0 ? (
        <Empty description={props.emptyText ?? '暂无图片'} style={{ marginTop: 40 }} />
      ) : (
        <div style={{ position: 'relative', height: rows * rowHeight, minHeight: '100%' }}>{tiles}</div>
      )}
    </div>
  );
}

export default GalleryGrid;
