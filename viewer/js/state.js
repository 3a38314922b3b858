// ---- state: the views, what is in sight, the selection ------------------------
const MESSAGE = 9, ROOT = 1, UNKNOWN = 0;
const $ = (id) => document.getElementById(id);
const meta = JSON.parse($('rj-meta').textContent);

// The distinct descriptions of both views, by id, as the worker passes them
// on; for a text that was not valid UTF-8, its exact bytes (base64).
const texts = [];
const rawTexts = new Map();

// A view: the decoded arrays of one report (the report or its OM version)
// and what the reader did with it. `partial` while only its first rows are in.
function makeView(name, n, arrays, odd, big, spanEnd, partial) {
  const v = Object.assign({ name, n, partial, spanEnd }, arrays);
  v.odd = new Map(odd.map((o) => [o[0], { type: o[1], status: o[2], saved: o[3] }]));
  v.big = new Map(big.map((b) => [b[0], [b[1], b[2]]]));
  v.attrs = new Map();
  v.collapsed = new Uint8Array(n);
  v.vis = new Int32Array(n);
  v.visCount = 0;
  v.sel = 0;
  v.pos = 0; // scroll position in pixels of the whole list
  v.matches = null;
  v.match = -1;
  return v;
}
const typeOf = (v, i) => ((v.kind[i] & 15) === 15 ? v.odd.get(i).type : v.kind[i] & 15);
const statusOf = (v, i) => ((v.kind[i] & 0x30) === 0x30 ? v.odd.get(i).status : (v.kind[i] >> 4) & 3);
const savedOf = (v, i) => ((v.kind[i] & 0xc0) === 0xc0 ? v.odd.get(i).saved : v.kind[i] >> 6);
const hasChildren = (v, i) => v.end[i] > i + 1;
const errorsOf = (v, i) => (v.err[i] === 65535 ? v.big.get(i)[0] : v.err[i]);
const warningsOf = (v, i) => (v.warn[i] === 65535 ? v.big.get(i)[1] : v.warn[i]);
// The report's index of the item at row i (the root is -1); without an
// array, the rows are in index order.
const indexOf = (v, i) => (v.idx ? v.idx[i] : i - 1);
const textOf = (v, i) => texts[v.text[i]];
// The end of row i's time: its own, or for the root and items still open
// the last time the report knows.
const endOf = (v, i) => (i === 0 || !isFinite(v.dur[i]) ? v.spanEnd : v.begin[i] + v.dur[i]);

const state = {
  views: {},      // name -> view, once decoded
  view: null,     // the view shown
  minStatus: 0,
  query: '',      // as typed
  folded: '',     // folded for matching
};

// The rows in sight order: an item below the minimum status is left out
// with its branch, as the text form does; a collapsed item hides its branch.
function rebuild(v) {
  let c = 0;
  const min = state.minStatus, n = v.n, vis = v.vis, collapsed = v.collapsed, end = v.end;
  for (let i = 0; i < n;) {
    if (min > 0 && statusOf(v, i) < min) { i = end[i]; continue; }
    vis[c++] = i;
    i = collapsed[i] ? end[i] : i + 1;
  }
  v.visCount = c;
}
// Position of row `i` in the sight order, or -1.
function visIndex(v, i) {
  let lo = 0, hi = v.visCount - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1, x = v.vis[mid];
    if (x === i) return mid;
    if (x < i) lo = mid + 1; else hi = mid - 1;
  }
  return -1;
}
// Whether row `i` passes the filter (its own status and its ancestors').
function passes(v, i) {
  for (let a = i; a >= 0; a = v.parent[a]) if (statusOf(v, a) < state.minStatus) return false;
  return true;
}
// Opens every ancestor of row i; whether anything changed.
function expandPath(v, i) {
  let changed = false;
  for (let a = v.parent[i]; a >= 0; a = v.parent[a]) if (v.collapsed[a]) { v.collapsed[a] = 0; changed = true; }
  return changed;
}
// The ancestors of row i from the root down, i itself last.
function pathOf(v, i) {
  const path = [];
  for (let a = i; a >= 0; a = v.parent[a]) path.push(a);
  return path.reverse();
}
// The row of the item with report index `idx` (the root is -1), or -1.
function rowOfIndex(v, idx) {
  if (!v.idx) return idx >= -1 && idx < v.n - 1 ? idx + 1 : -1;
  for (let i = 0; i < v.n; ++i) if (v.idx[i] === idx) return i;
  return -1;
}
function prefixOf(v, i) {
  const t = typeOf(v, i);
  if (t === MESSAGE) return (meta.statuses[statusOf(v, i)] || '') + ': ';
  if (t === UNKNOWN || t === ROOT) return '';
  return (meta.types[t] || '') + ': ';
}
