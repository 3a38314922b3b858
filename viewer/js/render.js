// ---- render: the tree, of which only the rows in sight are in the page --------
const ICON = ['?', 'R', 'A', 'F', 'M', 'S', 'P', 'T', 'Z', '', 'N', 'K', 'D'];
const MSG_ICON = ['i', '!', '\u00d7'];
const ROW = 22;          // px, as --row in the style sheet
const MAX_HEIGHT = 8e6;  // px of scroll height the browser is given at most
const INDENT = 16;       // px per level
const MAX_INDENT = 48;   // levels drawn; deeper rows show their depth instead

const scroller = $('scroller'), rowsEl = $('rows'), spacer = $('spacer');
const pool = [];

// The scroll position is the view's own (v.pos, in pixels of the whole
// list); the browser's scroll bar shows it scaled into at most MAX_HEIGHT,
// and the wheel moves it by the wheel's own distance whatever the scale.
function scrollScale(v) {
  const h = scroller.clientHeight, total = v.visCount * ROW;
  const real = Math.min(total, MAX_HEIGHT);
  return { maxPos: Math.max(0, total - h), maxTop: Math.max(0, real - h), real };
}
let ownScrollTop = -1;
function syncScrollbar(v) {
  const s = scrollScale(v);
  v.pos = Math.max(0, Math.min(v.pos, s.maxPos));
  spacer.style.height = s.real + 'px';
  scroller.scrollTop = s.maxPos ? (v.pos / s.maxPos) * s.maxTop : 0;
  ownScrollTop = scroller.scrollTop;
}
function onScroll() {
  const v = state.view;
  if (!v) return;
  if (Math.abs(scroller.scrollTop - ownScrollTop) >= 1) {
    // The reader moved the scroll bar: map it back.
    const s = scrollScale(v);
    v.pos = s.maxTop ? (scroller.scrollTop / s.maxTop) * s.maxPos : 0;
    ownScrollTop = scroller.scrollTop;
  }
  renderRows();
}
function onWheel(e) {
  const v = state.view;
  if (!v || e.ctrlKey || e.deltaY === 0) return;
  e.preventDefault();
  const unit = e.deltaMode === 1 ? ROW : e.deltaMode === 2 ? scroller.clientHeight : 1;
  v.pos += e.deltaY * unit;
  syncScrollbar(v);
  renderRows();
}
function scrollToVis(v, k) {
  const h = scroller.clientHeight, y = k * ROW;
  if (y < v.pos) v.pos = y;
  else if (y + ROW > v.pos + h) v.pos = y + ROW - h;
  syncScrollbar(v);
}

function rowElement(k) {
  while (pool.length <= k) {
    const el = document.createElement('div');
    el.className = 'row';
    el.setAttribute('role', 'treeitem');
    for (const cls of ['tog', 'icon', 'prefix', 'descr', 'saved', 'counts', 'when', 'dur']) {
      const s = document.createElement('span');
      s.className = cls;
      el.appendChild(s);
    }
    // Extra attributes the data names as columns, after the duration.
    for (const name of meta.columns) {
      const s = document.createElement('span');
      s.className = 'attr';
      s.dataset.name = name;
      el.appendChild(s);
    }
    rowsEl.appendChild(el);
    pool.push(el);
  }
  return pool[k];
}
function setText(el, text) {
  if (el.dataset.marked || el.textContent !== text) { el.textContent = text; delete el.dataset.marked; }
}
// Ranges [from, to) of `text` where the folded query occurs, folding one
// character at a time so that positions map back.
function matchRanges(text, q) {
  if (!q) return null;
  let folded = '';
  const from = [];
  for (let k = 0; k < text.length;) {
    const cp = text.codePointAt(k), ch = String.fromCodePoint(cp);
    const f = fold(ch);
    for (let j = 0; j < f.length; ++j) from.push(k);
    folded += f;
    k += ch.length;
  }
  from.push(text.length);
  const ranges = [];
  for (let pos = folded.indexOf(q); pos >= 0; pos = folded.indexOf(q, pos + q.length)) {
    const a = from[pos];
    let b = from[pos + q.length];
    if (b === a) b = a + 1;
    ranges.push([a, b]);
  }
  return ranges.length ? ranges : null;
}
// Writes `text` into `el` with the query's matches marked; whether any was.
function fillMarked(el, text) {
  const ranges = matchRanges(text, state.folded);
  if (!ranges) { setText(el, text); return false; }
  el.textContent = '';
  let at = 0;
  for (const [a, b] of ranges) {
    if (a > at) el.appendChild(document.createTextNode(text.slice(at, a)));
    const m = document.createElement('mark');
    m.textContent = text.slice(a, b);
    el.appendChild(m);
    at = b;
  }
  if (at < text.length) el.appendChild(document.createTextNode(text.slice(at)));
  el.dataset.marked = '1';
  return true;
}
function fillCounts(el, v, i) {
  el.textContent = '';
  if (typeOf(v, i) === MESSAGE) return;
  const add = (n, cls, title) => {
    const s = document.createElement('span');
    s.className = cls; s.title = title; s.textContent = count(n);
    el.appendChild(s);
  };
  const ne = errorsOf(v, i), nw = warningsOf(v, i);
  if (ne) add(ne, 'ne', counted(ne, 'error'));
  if (nw) add(nw, 'nw', counted(nw, 'warning'));
}
function iconFor(el, v, i) {
  const t = typeOf(v, i), s = statusOf(v, i);
  el.className = 'icon t' + t + (t === MESSAGE ? ' msg s' + s : '');
  setText(el, t === MESSAGE ? (MSG_ICON[s] || '?') : (ICON[t] || '?'));
  el.title = t === MESSAGE ? (meta.statuses[s] || 'status ' + s) : (meta.typeNames[t] || 'type ' + t);
}

function renderRows() {
  const v = state.view;
  if (!v) return;
  const h = scroller.clientHeight;
  const first = Math.floor(v.pos / ROW), shift = v.pos - first * ROW;
  const inSight = Math.max(0, Math.min(v.visCount - first, Math.ceil(h / ROW) + 1));
  for (let k = 0; k < inSight; ++k) {
    const i = v.vis[first + k];
    const el = rowElement(k);
    el.hidden = false;
    el.style.top = (k * ROW - shift) + 'px';
    el.dataset.row = i;
    const s = statusOf(v, i);
    el.className = 'row s' + s + (i === v.sel ? ' sel' : '');
    el.setAttribute('aria-level', v.depth[i] + 1);
    el.setAttribute('aria-selected', i === v.sel ? 'true' : 'false');
    const open = hasChildren(v, i) && !v.partial;
    if (hasChildren(v, i)) el.setAttribute('aria-expanded', v.collapsed[i] ? 'false' : 'true');
    else el.removeAttribute('aria-expanded');
    const [tog, icon, prefix, descr, saved, counts, when, dur] = el.children;
    el.style.paddingLeft = (4 + Math.min(v.depth[i], MAX_INDENT) * INDENT) + 'px';
    setText(tog, hasChildren(v, i) ? (v.collapsed[i] ? '\u25b8' : '\u25be') : '');
    tog.classList.toggle('inert', !open);
    iconFor(icon, v, i);
    setText(prefix, (v.depth[i] > MAX_INDENT ? '\u22ef' + count(v.depth[i]) + ' ' : '') + prefixOf(v, i));
    if (fillMarked(descr, visibleText(textOf(v, i) || ''))) el.classList.add('hit');
    const sv = savedOf(v, i);
    saved.hidden = sv === 0;
    setText(saved, sv === 0 ? '' : '(' + (meta.saved[sv] || sv) + ')');
    fillCounts(counts, v, i);
    setText(when, formatClock(v.begin[i], false));
    dur.className = 'dur' + (isFinite(v.dur[i]) || i === 0 ? '' : ' open');
    setText(dur, formatDuration(i === 0 ? v.spanEnd - v.begin[0] : v.dur[i]));
    const attrs = v.attrs.get(i);
    for (let c = 0; c < meta.columns.length; ++c) {
      const value = attrs ? attrs[meta.columns[c]] : undefined;
      // A search marks the fields it found too.
      fillMarked(el.children[8 + c], value === undefined ? '' : typeof value === 'string' ? visibleText(value) : JSON.stringify(value));
    }
  }
  for (let k = inSight; k < pool.length; ++k) pool[k].hidden = true;
}
function render() {
  const v = state.view;
  if (!v) return;
  syncScrollbar(v);
  renderRows();
  renderHooks.forEach((fn) => fn(v));
}
// What else follows the tree: the details pane, the breadcrumb, the timeline.
const renderHooks = [];
for (const name of meta.columns) {
  const head = document.createElement('span');
  head.className = 'attr';
  head.textContent = visibleText(name);
  $('columns').appendChild(head);
}
