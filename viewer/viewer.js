// The viewer: decodes the embedded report and its OM version, and shows one
// of them as a tree of which only the rows in sight are in the page.
//
// Each view's rows come depth-first (the text form's order) in a compact
// binary form, base64-encoded; the texts of both come as one JSON array with
// each distinct description once. Row fields, in order: depth step, a byte of
// type (low 4 bits), status (2 bits) and saved state (2 bits) with escapes
// for values outside the enumerations, the text reference, the error and
// warning counts, the begin time as a step from the previous row's and the
// duration (0 while the item is still open).
'use strict';
(function () {
  const MESSAGE = 9, ROOT = 1, UNKNOWN = 0;
  const ICON = ['?', 'R', 'A', 'F', 'M', 'S', 'P', 'T', 'Z', '', 'N', 'K', 'D'];
  const MSG_ICON = ['i', '!', '\u00d7'];
  const ROW = 22;          // px, as --row in the style sheet
  const MAX_HEIGHT = 8e6;  // px of scroll height; larger reports scroll proportionally
  const INDENT = 16;       // px per level
  const MAX_INDENT = 48;   // levels drawn; deeper rows show their depth instead

  performance.mark('rj-start');
  const $ = (id) => document.getElementById(id);
  const meta = JSON.parse($('rj-meta').textContent);

  // ---- decoding -------------------------------------------------------------
  // The views share one array of distinct descriptions; a row names a text
  // already seen, or the next new one.
  const textsEl = $('rj-texts');
  const texts = JSON.parse(textsEl.textContent);
  textsEl.remove(); // the decoded arrays are all that is kept
  let nextText = 0;

  function decodeView(name) {
    const n = meta.views[name].count;
    const rowsEl = $('rj-rows-' + name);
    const base64 = rowsEl.textContent;
    rowsEl.remove();
    const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(base64)
      : Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const v = {
      name, n,
      depth: new Int32Array(n), parent: new Int32Array(n), end: new Int32Array(n),
      type: new Int32Array(n), status: new Int32Array(n), saved: new Int32Array(n),
      text: new Int32Array(n), err: new Int32Array(n), warn: new Int32Array(n),
      begin: new Float64Array(n), dur: new Float64Array(n),
      collapsed: new Uint8Array(n), vis: null, visCount: 0, sel: 0, top: 0,
      matches: null, match: -1, spanEnd: 0,
    };
    let p = 0;
    const varint = () => {
      let r = 0, m = 1, b;
      do { b = bytes[p++]; r += (b & 127) * m; m *= 128; } while (b & 128);
      return r;
    };
    const unzig = (u) => (u % 2 ? -(u + 1) / 2 : u / 2);
    const zigzag = () => unzig(varint());
    const stack = [];
    let depth = -1, begin = 0;
    for (let i = 0; i < n; ++i) {
      depth = depth + 1 - varint();
      while (stack.length > depth) v.end[stack.pop()] = i;
      v.depth[i] = depth;
      v.parent[i] = stack.length ? stack[stack.length - 1] : -1;
      stack.push(i);
      const packed = bytes[p++];
      let t = packed & 15, s = (packed >> 4) & 3, sv = packed >> 6;
      if (t === 15) t = zigzag();
      if (s === 3) s = zigzag();
      if (sv === 3) sv = zigzag();
      v.type[i] = t; v.status[i] = s; v.saved[i] = sv;
      const ref = varint();
      v.text[i] = ref === 0 ? nextText++ : ref - 1;
      v.err[i] = zigzag(); v.warn[i] = zigzag();
      begin += zigzag();
      v.begin[i] = begin;
      const d = varint();
      v.dur[i] = d === 0 ? NaN : unzig(d - 1); // NaN: still open
      const endNs = d === 0 ? begin : begin + v.dur[i];
      if (endNs > v.spanEnd) v.spanEnd = endNs;
    }
    while (stack.length) v.end[stack.pop()] = n;
    return v;
  }

  // ---- formatting -----------------------------------------------------------
  function formatDuration(ns) {
    if (!isFinite(ns)) return 'open';
    const a = Math.abs(ns);
    if (a < 1e3) return ns.toFixed(0) + ' ns';
    if (a < 1e6) return (ns / 1e3).toPrecision(3) + ' \u00b5s';
    if (a < 1e9) return (ns / 1e6).toPrecision(3) + ' ms';
    if (a < 60e9) return (ns / 1e9).toPrecision(3) + ' s';
    const s = Math.round(ns / 1e9);
    const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60);
    return (h ? h + ' h ' : '') + m + ' min ' + (s % 60) + ' s';
  }
  const pad = (x, w) => String(x).padStart(w, '0');
  function formatClock(offsetNs, withDate) {
    const ms = meta.startMs + offsetNs / 1e6;
    const d = new Date(Math.floor(ms));
    const frac = pad(Math.floor((ms - Math.floor(ms / 1000) * 1000) * 1000), 6); // microseconds
    const clock = pad(d.getHours(), 2) + ':' + pad(d.getMinutes(), 2) + ':' + pad(d.getSeconds(), 2) +
      '.' + frac;
    if (!withDate) return clock;
    return d.getFullYear() + '-' + pad(d.getMonth() + 1, 2) + '-' + pad(d.getDate(), 2) + ' ' + clock;
  }
  const shown = (s) => s.replace(/\n/g, '\u21b5').replace(/\r/g, '\u240d');
  function prefixOf(v, i) {
    const t = v.type[i];
    if (t === MESSAGE) return (meta.statuses[v.status[i]] || '') + ': ';
    if (t === UNKNOWN || t === ROOT) return '';
    return (meta.types[t] || '') + ': ';
  }

  // ---- state ----------------------------------------------------------------
  // The report is decoded at once; the OM version once the page is parsed
  // and the first rows are shown, or when it is asked for.
  const decoded = {};
  const viewNamed = (name) => decoded[name] || (decoded[name] = decodeView(name));
  let view = viewNamed('report');
  let minStatus = 0;
  let query = '';

  // The rows in sight order: an item below the minimum status is left out
  // with its branch, as the text form does; a collapsed item hides its branch.
  function rebuild(v) {
    if (!v.vis) v.vis = new Int32Array(v.n);
    let c = 0;
    for (let i = 0; i < v.n;) {
      if (v.status[i] < minStatus) { i = v.end[i]; continue; }
      v.vis[c++] = i;
      i = v.collapsed[i] ? v.end[i] : i + 1;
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
    for (let a = i; a >= 0; a = v.parent[a]) if (v.status[a] < minStatus) return false;
    return true;
  }
  function expandPath(v, i) {
    for (let a = v.parent[i]; a >= 0; a = v.parent[a]) v.collapsed[a] = 0;
  }
  const hasChildren = (v, i) => v.end[i] > i + 1;

  // ---- rendering (only the rows in sight) ----------------------------------
  const scroller = $('scroller'), rowsEl = $('rows'), spacer = $('spacer');
  const pool = [];
  function scrollHeight(v) { return Math.min(v.visCount * ROW, MAX_HEIGHT); }
  function firstVisible(v) {
    const viewRows = Math.max(1, Math.floor(scroller.clientHeight / ROW));
    const total = v.visCount * ROW;
    if (total <= MAX_HEIGHT) return { first: Math.floor(scroller.scrollTop / ROW), shift: scroller.scrollTop % ROW };
    const range = MAX_HEIGHT - scroller.clientHeight;
    const frac = range > 0 ? scroller.scrollTop / range : 0;
    return { first: Math.round(frac * Math.max(0, v.visCount - viewRows)), shift: 0 };
  }
  function scrollToVis(v, k) {
    const viewRows = Math.max(1, Math.floor(scroller.clientHeight / ROW));
    const total = v.visCount * ROW;
    if (total <= MAX_HEIGHT) {
      const y = k * ROW;
      if (y < scroller.scrollTop) scroller.scrollTop = y;
      else if (y + ROW > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = y + ROW - scroller.clientHeight;
      return;
    }
    const cur = firstVisible(v).first;
    if (k >= cur && k < cur + viewRows) return;
    const first = Math.max(0, k - (k < cur ? 0 : viewRows - 1));
    scroller.scrollTop = (first / Math.max(1, v.visCount - viewRows)) * (MAX_HEIGHT - scroller.clientHeight);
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
      rowsEl.appendChild(el);
      pool.push(el);
    }
    return pool[k];
  }
  function setText(el, text) { if (el.textContent !== text) el.textContent = text; }
  function fillDescr(el, text) {
    const q = query;
    const lower = q ? text.toLowerCase() : '';
    if (!q || lower.length !== text.length || lower.indexOf(q) < 0) { setText(el, text); return false; }
    el.textContent = '';
    let at = 0;
    for (let pos = lower.indexOf(q); pos >= 0; pos = lower.indexOf(q, at)) {
      if (pos > at) el.appendChild(document.createTextNode(text.slice(at, pos)));
      const m = document.createElement('mark');
      m.textContent = text.slice(pos, pos + q.length);
      el.appendChild(m);
      at = pos + q.length;
    }
    if (at < text.length) el.appendChild(document.createTextNode(text.slice(at)));
    return true;
  }
  function render() {
    const v = view;
    spacer.style.height = scrollHeight(v) + 'px';
    const { first, shift } = firstVisible(v);
    const count = Math.min(v.visCount - first, Math.ceil(scroller.clientHeight / ROW) + 1);
    for (let k = 0; k < Math.max(count, 0); ++k) {
      const i = v.vis[first + k];
      const el = rowElement(k);
      el.hidden = false;
      el.style.top = (k * ROW - shift) + 'px';
      el.dataset.row = i;
      const t = v.type[i], s = v.status[i];
      el.className = 'row s' + s + (i === v.sel ? ' sel' : '');
      el.setAttribute('aria-level', v.depth[i] + 1);
      el.setAttribute('aria-selected', i === v.sel ? 'true' : 'false');
      if (hasChildren(v, i)) el.setAttribute('aria-expanded', v.collapsed[i] ? 'false' : 'true');
      else el.removeAttribute('aria-expanded');
      const [tog, icon, prefix, descr, saved, counts, when, dur] = el.children;
      const levels = Math.min(v.depth[i], MAX_INDENT);
      el.style.paddingLeft = (4 + levels * INDENT) + 'px';
      setText(tog, hasChildren(v, i) ? (v.collapsed[i] ? '\u25b8' : '\u25be') : '');
      icon.className = 'icon t' + t + (t === MESSAGE ? ' msg s' + s : '');
      setText(icon, t === MESSAGE ? (MSG_ICON[s] || '?') : (ICON[t] || '?'));
      icon.title = t === MESSAGE ? (meta.statuses[s] || 'status ' + s) : (meta.types[t] || 'type ' + t);
      setText(prefix, (v.depth[i] > MAX_INDENT ? '\u22ef' + v.depth[i] + ' ' : '') + prefixOf(v, i));
      if (fillDescr(descr, shown(texts[v.text[i]]))) el.classList.add('hit');
      const sv = v.saved[i];
      saved.hidden = sv === 0;
      setText(saved, sv === 0 ? '' : '(' + (meta.saved[sv] || '') + ')');
      counts.textContent = '';
      if (t !== MESSAGE && (v.err[i] || v.warn[i])) {
        if (v.err[i]) { const e = document.createElement('span'); e.className = 'ne'; e.title = 'errors'; e.textContent = v.err[i]; counts.appendChild(e); }
        if (v.warn[i]) { const w = document.createElement('span'); w.className = 'nw'; w.title = 'warnings'; w.textContent = v.warn[i]; counts.appendChild(w); }
      }
      setText(when, formatClock(v.begin[i], false));
      const d = i === 0 ? v.spanEnd - v.begin[0] : v.dur[i];
      dur.className = 'dur' + (isFinite(v.dur[i]) || i === 0 ? '' : ' open');
      setText(dur, formatDuration(d));
    }
    for (let k = Math.max(count, 0); k < pool.length; ++k) pool[k].hidden = true;
  }

  // ---- header -----------------------------------------------------------------
  function header() {
    const v = decoded.report;
    $('title').textContent = meta.title;
    const totals = $('totals');
    totals.textContent = '';
    const add = (parent, text, cls) => {
      const b = document.createElement('b');
      if (cls) b.className = cls;
      b.textContent = text;
      parent.appendChild(b);
    };
    add(totals, String(v.n - 1)); totals.appendChild(document.createTextNode(' items, '));
    add(totals, String(v.err[0]), v.err[0] ? 'fatal' : ''); totals.appendChild(document.createTextNode(' errors, '));
    add(totals, String(v.warn[0]), v.warn[0] ? 'warning' : ''); totals.appendChild(document.createTextNode(' warnings, status '));
    add(totals, meta.statuses[v.status[0]] || String(v.status[0]), ['', 'warning', 'fatal'][v.status[0]] || '');
    $('span').textContent = formatClock(0, true) + ' \u2192 ' + formatClock(v.spanEnd, false) +
      ' (' + formatDuration(v.spanEnd) + ')';
    const ending = $('ending');
    if (!meta.journal) {
      ending.textContent = 'from a report in memory';
    } else if (meta.endedCleanly) {
      ending.textContent = 'journal ended cleanly';
      ending.className = 'clean';
    } else {
      ending.textContent = 'journal cut short: no end mark' +
        (meta.tornBytes ? ', ' + meta.tornBytes + ' bytes of a torn tail dropped' : '') +
        (meta.damagedOffset >= 0 ? ', damaged at byte ' + meta.damagedOffset : '');
      ending.className = 'cut';
    }
    if (meta.source) ending.title = meta.source;
  }

  // ---- moving the selection ------------------------------------------------
  function select(i, reveal) {
    const v = view;
    if (reveal) { expandPath(v, i); rebuild(v); }
    const k = visIndex(v, i);
    if (k < 0) return;
    v.sel = i;
    scrollToVis(v, k);
    render();
  }
  function moveBy(delta) {
    const v = view;
    const k = visIndex(v, v.sel);
    const next = Math.min(v.visCount - 1, Math.max(0, (k < 0 ? 0 : k) + delta));
    if (v.visCount) select(v.vis[next], false);
  }
  function toggle(i, open) {
    const v = view;
    if (!hasChildren(v, i)) return;
    v.collapsed[i] = open === undefined ? (v.collapsed[i] ? 0 : 1) : (open ? 0 : 1);
    rebuild(v);
    if (visIndex(v, v.sel) < 0) v.sel = i;
    render();
  }
  function setAll(collapsed) {
    const v = view;
    for (let i = 0; i < v.n; ++i) v.collapsed[i] = collapsed && i > 0 && hasChildren(v, i) ? 1 : 0;
    rebuild(v);
    if (visIndex(v, v.sel) < 0) v.sel = 0;
    render();
  }
  // The next (dir 1) or previous (dir -1) message of `status` that passes the
  // filter, after the selection and wrapping around.
  function nextMessage(status, dir) {
    const v = view;
    for (let step = 1; step <= v.n; ++step) {
      const i = ((v.sel + dir * step) % v.n + v.n) % v.n;
      if (v.type[i] === MESSAGE && v.status[i] === status && passes(v, i)) { select(i, true); return true; }
    }
    return false;
  }

  // ---- search -----------------------------------------------------------------
  // The distinct texts lower-cased in one string, NUL between them (a
  // description is never longer than its first NUL), so that a search is one
  // scan of that string; built at the first search.
  let index = null;
  function searchIndex() {
    if (!index) {
      const shownTexts = texts.map(shown);
      const offsets = new Float64Array(texts.length + 1);
      let at = 0;
      for (let k = 0; k < texts.length; ++k) { offsets[k] = at; at += shownTexts[k].length + 1; }
      offsets[texts.length] = at;
      const joined = shownTexts.join('\u0000');
      let hay = joined.toLowerCase();
      if (hay.length !== joined.length) {
        // Some character changes its length when lower-cased: text by text.
        const lowered = shownTexts.map((t) => t.toLowerCase());
        at = 0;
        for (let k = 0; k < texts.length; ++k) { offsets[k] = at; at += lowered[k].length + 1; }
        offsets[texts.length] = at;
        hay = lowered.join('\u0000');
      }
      index = { hay, offsets };
    }
    return index;
  }
  function textAt(offsets, pos) {
    let lo = 0, hi = texts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (offsets[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function runSearch() {
    const v = view;
    v.matches = null;
    v.match = -1;
    if (query) {
      const { hay, offsets } = searchIndex();
      const hit = new Uint8Array(texts.length);
      for (let pos = hay.indexOf(query); pos >= 0;) {
        const k = textAt(offsets, pos);
        hit[k] = 1;
        pos = hay.indexOf(query, offsets[k + 1]);
      }
      const found = [];
      for (let i = 0; i < v.n;) {
        if (v.status[i] < minStatus) { i = v.end[i]; continue; }
        if (hit[v.text[i]]) found.push(i);
        ++i;
      }
      v.matches = Int32Array.from(found);
    }
    showCount();
  }
  function showCount() {
    const v = view;
    $('search-count').textContent = !v.matches ? '' : v.matches.length === 0 ? 'no match' :
      (v.match >= 0 ? v.match + 1 : '\u2013') + ' of ' + v.matches.length;
  }
  function gotoMatch(dir) {
    const v = view;
    if (!v.matches || v.matches.length === 0) return;
    if (v.match < 0) {
      // The first match after the selection (or before it, going back).
      let lo = 0, hi = v.matches.length;
      while (lo < hi) { const mid = (lo + hi) >> 1; if (v.matches[mid] < v.sel) lo = mid + 1; else hi = mid; }
      v.match = dir > 0 ? lo % v.matches.length : (lo - 1 + v.matches.length) % v.matches.length;
    } else {
      v.match = (v.match + dir + v.matches.length) % v.matches.length;
    }
    select(v.matches[v.match], true);
    showCount();
  }
  function setQuery(q) {
    query = q.toLowerCase();
    runSearch();
    if (view.matches && view.matches.length) gotoMatch(1); else render();
  }

  // ---- wiring ----------------------------------------------------------------
  function showView(name) {
    view = viewNamed(name);
    $('view-report').setAttribute('aria-selected', name === 'report' ? 'true' : 'false');
    $('view-om').setAttribute('aria-selected', name === 'om' ? 'true' : 'false');
    scroller.setAttribute('aria-label', name === 'om' ? 'OM version' : 'Report');
    rebuild(view);
    runSearch();
    scroller.scrollTop = view.top;
    render();
  }
  $('view-report').addEventListener('click', () => { view.top = scroller.scrollTop; showView('report'); });
  // The OM version's rows follow this script in the page, so that the
  // report shows before they are parsed.
  const whenParsed = (fn) => (document.readyState === 'loading'
    ? document.addEventListener('DOMContentLoaded', fn, { once: true }) : fn());
  $('view-om').addEventListener('click', () => whenParsed(() => { view.top = scroller.scrollTop; showView('om'); }));
  $('min-status').addEventListener('change', (e) => {
    minStatus = Number(e.target.value);
    for (const v of Object.values(decoded)) v.vis = null;
    rebuild(view);
    if (visIndex(view, view.sel) < 0) view.sel = 0;
    runSearch();
    render();
  });
  const search = $('search');
  search.addEventListener('input', () => setQuery(search.value));
  search.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); gotoMatch(e.shiftKey ? -1 : 1); }
    else if (e.key === 'Escape') { e.preventDefault(); scroller.focus(); }
  });
  $('search-next').addEventListener('click', () => gotoMatch(1));
  $('search-prev').addEventListener('click', () => gotoMatch(-1));
  $('next-error').addEventListener('click', () => nextMessage(2, 1));
  $('next-warning').addEventListener('click', () => nextMessage(1, 1));
  $('expand-all').addEventListener('click', () => setAll(false));
  $('collapse-all').addEventListener('click', () => setAll(true));
  scroller.addEventListener('scroll', render, { passive: true });
  window.addEventListener('resize', render);
  rowsEl.addEventListener('click', (e) => {
    const el = e.target.closest('.row');
    if (!el) return;
    const i = Number(el.dataset.row);
    if (e.target.classList.contains('tog')) toggle(i);
    else { view.sel = i; render(); }
    scroller.focus();
  });
  rowsEl.addEventListener('dblclick', (e) => {
    const el = e.target.closest('.row');
    if (el) toggle(Number(el.dataset.row));
  });
  document.addEventListener('keydown', (e) => {
    if (e.target === search || e.target.tagName === 'SELECT' || e.ctrlKey || e.metaKey || e.altKey) return;
    const v = view, i = v.sel;
    const page = Math.max(1, Math.floor(scroller.clientHeight / ROW) - 1);
    switch (e.key) {
      case 'ArrowDown': moveBy(1); break;
      case 'ArrowUp': moveBy(-1); break;
      case 'PageDown': moveBy(page); break;
      case 'PageUp': moveBy(-page); break;
      case 'Home': moveBy(-v.n); break;
      case 'End': moveBy(v.n); break;
      case 'ArrowRight':
        if (hasChildren(v, i) && v.collapsed[i]) toggle(i, true); else moveBy(1);
        break;
      case 'ArrowLeft':
        if (hasChildren(v, i) && !v.collapsed[i]) toggle(i, false);
        else if (v.parent[i] >= 0) select(v.parent[i], false);
        break;
      case 'Enter': case ' ': toggle(i); break;
      case '/': search.focus(); search.select(); break;
      case 'n': gotoMatch(1); break;
      case 'N': gotoMatch(-1); break;
      case 'e': nextMessage(2, 1); break;
      case 'E': nextMessage(2, -1); break;
      case 'w': nextMessage(1, 1); break;
      case 'W': nextMessage(1, -1); break;
      case '*': setAll(false); break;
      case '-': setAll(true); break;
      default: return;
    }
    e.preventDefault();
  });

  header();
  showView('report');
  scroller.focus();
  document.body.dataset.ready = 'true';
  // Marks for whoever measures the page: the first rows painted, then the
  // search index and the OM version made ready while the user looks.
  performance.mark('rj-ready');
  requestAnimationFrame(() => setTimeout(() => {
    performance.mark('rj-painted');
    setTimeout(() => {
      searchIndex();
      whenParsed(() => {
        viewNamed('om');
        performance.mark('rj-idle');
      });
    }, 0);
  }, 0));
})();
