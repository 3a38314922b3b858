// ---- worker/decode: the rows of one view, chunk by chunk ----------------------
// The layout is the one tools/rj/ViewerData.h describes: per row, numbers in
// groups of five bits, one character each ('?' + group, + 32 while more
// groups follow).
const MESSAGE_TYPE = 9;

function ViewDecoder(name, n) {
  this.name = name;
  this.n = n;
  this.done = 0;
  this.depth = new Int32Array(n); this.parent = new Int32Array(n); this.end = new Int32Array(n);
  this.kind = new Uint8Array(n); this.text = new Int32Array(n);
  // Counts in 16 bits; a row with a count outside 0 to 65534 holds 65535 in
  // both and its counts in `big`.
  this.err = new Uint16Array(n); this.warn = new Uint16Array(n); this.big = [];
  this.idx = new Int32Array(n);
  this.begin = new Float64Array(n); this.dur = new Float64Array(n);
  this.odd = [];    // [row, type, status, saved] for values outside the packed fields
  this.attrs = [];  // [row, {name: value}] as the chunks give them
  this.stack = [];
  this.lastDepth = -1; this.lastIdx = -2; this.lastBegin = 0; this.spanEnd = 0;
}

// Decodes the rows in the bytes `s` from position `p`; `nextText` is the id
// the next new text takes.
ViewDecoder.prototype.decode = function (s, p, rows, nextText) {
  const { depth, parent, end, kind, text, err, warn, idx, begin, dur, stack } = this;
  let c = 0;
  const num = () => {
    c = s[p++] - 63;
    if (c < 32) return c;
    let r = c & 31, m = 32;
    do { c = s[p++] - 63; r += (c & 31) * m; m *= 32; } while (c & 32);
    return r;
  };
  const unzig = (u) => (u % 2 ? -(u + 1) / 2 : u / 2);
  let d = this.lastDepth, ix = this.lastIdx, b = this.lastBegin, spanEnd = this.spanEnd;
  const last = this.done + rows;
  for (let i = this.done; i < last; ++i) {
    d = d + 1 - num();
    while (stack.length > d) end[stack.pop()] = i;
    depth[i] = d;
    parent[i] = stack.length ? stack[stack.length - 1] : -1;
    stack.push(i);
    const packed = num();
    kind[i] = packed;
    if ((packed & 15) === 15 || (packed & 0x30) === 0x30 || (packed & 0xc0) === 0xc0) {
      const t = (packed & 15) === 15 ? unzig(num()) : packed & 15;
      const st = (packed & 0x30) === 0x30 ? unzig(num()) : (packed >> 4) & 3;
      const sv = (packed & 0xc0) === 0xc0 ? unzig(num()) : packed >> 6;
      this.odd.push([i, t, st, sv]);
    }
    const ref = num();
    text[i] = ref === 0 ? nextText++ : ref - 1;
    const ne = unzig(num()), nw = unzig(num());
    if (ne >= 0 && ne < 65535 && nw >= 0 && nw < 65535) { err[i] = ne; warn[i] = nw; }
    else { err[i] = warn[i] = 65535; this.big.push([i, ne, nw]); }
    ix += unzig(num()) + 1;
    idx[i] = ix;
    b += unzig(num());
    begin[i] = b;
    const du = num();
    dur[i] = du === 0 ? NaN : unzig(du - 1); // NaN: still open
    const e = du === 0 ? b : b + dur[i];
    if (e > spanEnd) spanEnd = e;
  }
  this.done = last;
  this.lastDepth = d; this.lastIdx = ix; this.lastBegin = b; this.spanEnd = spanEnd;
  if (last === this.n) while (stack.length) end[stack.pop()] = this.n;
};

// The problems and the slowest items, once every row is in.
ViewDecoder.prototype.finish = function () {
  const n = this.n, kind = this.kind;
  const oddStatus = new Map(this.odd.map((o) => [o[0], o[2]]));
  const oddType = new Map(this.odd.map((o) => [o[0], o[1]]));
  const status = (i) => ((kind[i] & 0x30) === 0x30 ? oddStatus.get(i) : (kind[i] >> 4) & 3);
  const type = (i) => ((kind[i] & 15) === 15 ? oddType.get(i) : kind[i] & 15);
  // Problems: every message of status WARNING or above, and every other
  // item of such a status with no problem message below it.
  const problems = [];
  for (let i = 0; i < n; ++i) {
    if (status(i) < 1) continue;
    if (type(i) === MESSAGE_TYPE || (this.err[i] === 0 && this.warn[i] === 0)) problems.push(i);
  }
  // The slowest items (the root, which never ends, aside), longest first.
  const K = 50, top = [];
  let floor = -Infinity;
  for (let i = 1; i < n; ++i) {
    const du = this.dur[i];
    if (!(du > floor) && top.length >= K) continue;
    if (!isFinite(du)) continue;
    top.push(i);
    if (top.length > 2 * K) {
      top.sort((a, b) => this.dur[b] - this.dur[a] || a - b);
      top.length = K;
      floor = this.dur[top[K - 1]];
    }
  }
  top.sort((a, b) => this.dur[b] - this.dur[a] || a - b);
  if (top.length > K) top.length = K;
  this.problems = Int32Array.from(problems);
  this.slowest = Int32Array.from(top);
  this.oddStatus = oddStatus;
};
