// ---- worker/search: the texts folded, and a query run over a view ------------
// The distinct texts, folded and made visible as the page shows them, go
// in pieces (one per chunk) of one string each, NUL between texts (a
// description never holds a NUL), so that a search is a few native scans.
function TextIndex() {
  this.pieces = []; // {first: id of its first text, hay: string, offsets: Float64Array}
  this.count = 0;
}
TextIndex.prototype.add = function (texts) {
  if (!texts.length) return;
  const shown = texts.map(visibleText);
  const joined = shown.join('\u0000');
  let hay = fold(joined);
  const offsets = new Float64Array(texts.length + 1);
  let folded = shown;
  if (hay.length !== joined.length) {
    // Some character changes its length when folded: text by text.
    folded = shown.map(fold);
    hay = folded.join('\u0000');
  }
  let at = 0;
  for (let k = 0; k < texts.length; ++k) { offsets[k] = at; at += folded[k].length + 1; }
  offsets[texts.length] = at;
  this.pieces.push({ first: this.count, hay, offsets });
  this.count += texts.length;
};
// A byte per text id: 1 where the folded query occurs.
TextIndex.prototype.hits = function (query) {
  const hit = new Uint8Array(this.count);
  for (const { first, hay, offsets } of this.pieces) {
    const last = offsets.length - 2;
    for (let pos = hay.indexOf(query); pos >= 0;) {
      let lo = 0, hi = last;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (offsets[mid] <= pos) lo = mid; else hi = mid - 1;
      }
      hit[first + lo] = 1;
      pos = hay.indexOf(query, offsets[lo + 1]);
    }
  }
  return hit;
};

// The fields of a view's rows ([row, {key: value}] as the chunks give them),
// folded: one text per row that has any, its fields as the details pane
// shows them ("key=value", a text as it reads, any other value as JSON),
// a space between them, so that a query finds a key, a value or both. Made
// at the first search, FIELD_PIECE rows a piece, so that no string grows
// past what the engine allows.
const FIELD_PIECE = 65536;
function FieldIndex(attrs) {
  this.attrs = attrs;
  this.texts = null;
}
// A byte per row of a view of `n` rows: 1 where a field holds the folded query.
FieldIndex.prototype.hits = function (query, n) {
  if (!this.texts) {
    this.texts = new TextIndex();
    for (let at = 0; at < this.attrs.length; at += FIELD_PIECE) {
      this.texts.add(this.attrs.slice(at, at + FIELD_PIECE).map(([, a]) => Object.entries(a)
        .map(([key, value]) => key + '=' + (typeof value === 'string' ? value : JSON.stringify(value)))
        .join(' ')));
    }
  }
  const hit = this.texts.hits(query);
  const rows = new Uint8Array(n);
  for (let k = 0; k < hit.length; ++k) if (hit[k]) rows[this.attrs[k][0]] = 1;
  return rows;
};

// The rows of view `v` (its text ids, packed kinds, subtree ends, odd
// statuses and fields) whose text or fields hold `query`, leaving out the
// branches below `minStatus` as the tree does.
function searchView(index, v, query, minStatus) {
  const hit = index.hits(query);
  const { n, text, kind, end, status } = v;
  const fieldHit = v.fields ? v.fields.hits(query, n) : null;
  const found = [];
  for (let i = 0; i < n;) {
    if (minStatus > 0 && status(i) < minStatus) { i = end[i]; continue; }
    if (hit[text[i]] || (fieldHit && fieldHit[i])) found.push(i);
    ++i;
  }
  return Int32Array.from(found);
}
