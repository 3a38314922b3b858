// ---- worker/main: the worker's messages --------------------------------------
// In: {counts} first (answered by {ready}), {chunk: buffer, length} for each data element in page order, its
// text as UTF-8 (each answered by {taken} with the buffer once decoded or put
// aside), {decode: view},
// {search: query, view, minStatus, seq}. Out: {texts}, {progress},
// {preview} (the first rows of the report), {view} (a whole view, its
// arrays transferred), {found} (with the view it `searched`).
const views = {};   // name -> ViewDecoder
const pending = {}; // name -> chunks not yet decoded (the OM version waits to be asked for)
const wanted = { report: true };
const index = new TextIndex();
let counts = null;

function decodeChunk(v, c) {
  if (c.attrs) for (const [row, a] of c.attrs) v.attrs.push([c.before + row, a]);
  v.decode(c.s, c.p, c.rows, c.firstText);
  if (v.done === v.n) finishView(v);
  else self.postMessage({ progress: v.name, done: v.done, n: v.n });
}
function finishView(v) {
  v.finish();
  // The page takes the arrays; the worker keeps what a search reads.
  const kind = v.kind.slice(), oddStatus = v.oddStatus;
  const keep = { n: v.n, text: v.text.slice(), kind, end: v.end.slice(),
    status: (i) => ((kind[i] & 0x30) === 0x30 ? oddStatus.get(i) : (kind[i] >> 4) & 3),
    fields: v.attrs.length ? new FieldIndex(v.attrs) : null };
  const arrays = { depth: v.depth, parent: v.parent, end: v.end, kind: v.kind, text: v.text, err: v.err,
    warn: v.warn, begin: v.begin, dur: v.dur, problems: v.problems, slowest: v.slowest };
  // Item indexes in the order of the rows (a report built branch by
  // branch) need no array.
  let ordered = true;
  for (let i = 0; i < v.n && ordered; ++i) ordered = v.idx[i] === i - 1;
  if (!ordered) arrays.idx = v.idx;
  self.postMessage({ view: v.name, n: v.n, arrays, odd: v.odd, big: v.big, attrs: v.attrs, spanEnd: v.spanEnd },
    Object.values(arrays).map((a) => a.buffer));
  views[v.name] = keep;
}

// Rows of each view received so far (decoded or put aside).
const received = {};

const utf8 = new TextDecoder();
function takeChunk(bytes) {
  const nl = bytes.indexOf(10);
  const head = JSON.parse(utf8.decode(bytes.subarray(0, nl)));
  const firstText = index.count;
  index.add(head.texts);
  self.postMessage({ texts: head.texts, first: firstText, raw: head.raw });
  const name = head.view;
  const before = received[name] || 0;
  received[name] = before + head.rows;
  const c = { s: bytes, p: nl + 1, rows: head.rows, firstText, attrs: head.attrs, before };
  // A view not asked for yet keeps its rows as they came (copied out of the
  // buffer, which goes back): they are far smaller than its decoded arrays.
  if (!wanted[name]) {
    c.s = bytes.slice(nl + 1);
    c.p = 0;
    (pending[name] = pending[name] || []).push(c);
    return;
  }
  const v = views[name] || (views[name] = new ViewDecoder(name, counts[name].count));
  const first = v.done === 0;
  decodeChunk(v, c);
  if (first && name === 'report' && v.done < v.n) {
    const k = v.done;
    self.postMessage({ preview: name, n: k, arrays: {
      depth: v.depth.slice(0, k), parent: v.parent.slice(0, k), end: v.end.slice(0, k).map((e, i) => e || k),
      kind: v.kind.slice(0, k), text: v.text.slice(0, k), err: v.err.slice(0, k), warn: v.warn.slice(0, k),
      idx: v.idx.slice(0, k), begin: v.begin.slice(0, k), dur: v.dur.slice(0, k) }, odd: v.odd.slice(), big: v.big.slice(),
      spanEnd: v.spanEnd });
  }
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.counts) {
    counts = m.counts;
    self.postMessage({ ready: true });
  } else if (m.chunk !== undefined) {
    takeChunk(new Uint8Array(m.chunk, 0, m.length));
    self.postMessage({ taken: true, buffer: m.chunk }, [m.chunk]);
  } else if (m.decode) {
    wanted[m.decode] = true;
    const chunks = pending[m.decode] || [];
    delete pending[m.decode];
    if (!views[m.decode]) views[m.decode] = new ViewDecoder(m.decode, counts[m.decode].count);
    for (const c of chunks) decodeChunk(views[m.decode], c);
  } else if (m.search !== undefined) {
    const v = views[m.view];
    const start = performance.now();
    const found = v && v.status ? searchView(index, v, fold(m.search), m.minStatus) : null;
    self.postMessage({ found, seq: m.seq, searched: m.view, query: m.search, ms: performance.now() - start },
      found ? [found.buffer] : []);
  }
};
