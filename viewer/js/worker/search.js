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

// The rows of view `v` (its text ids, packed kinds, subtree ends and odd
// statuses) whose text holds `query`, leaving out the branches below
// `minStatus` as the tree does.
function searchView(index, v, query, minStatus) {
  const hit = index.hits(query);
  const { n, text, kind, end, status } = v;
  const found = [];
  for (let i = 0; i < n;) {
    if (minStatus > 0 && status(i) < minStatus) { i = end[i]; continue; }
    if (hit[text[i]]) found.push(i);
    ++i;
  }
  return Int32Array.from(found);
}
