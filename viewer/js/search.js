// ---- search: queries go to the worker; its answers come back as rows ---------
// Typing only schedules a query (a pause of SEARCH_PAUSE ms starts it); the
// worker scans the folded texts and the view's rows, and an answer for an
// older query or another view is dropped.
const SEARCH_PAUSE = 120;
const searchBox = $('search');
let searchSeq = 0, searchTimer = 0, searchSentAt = 0;

function showCount() {
  const v = state.view;
  const el = $('search-count');
  el.textContent = !v || !v.matches ? (state.query && v && v.searching ? 'searching\u2026' : '') :
    v.matches.length === 0 ? 'no match' :
      (v.match >= 0 ? count(v.match + 1) : '\u2013') + ' of ' + count(v.matches.length);
}
function runSearch() {
  const v = state.view;
  if (!v || v.partial) return;
  v.matches = null;
  v.match = -1;
  v.searching = !!state.query;
  ++searchSeq;
  if (state.query) {
    searchSentAt = performance.now();
    worker.postMessage({ search: state.query, view: v.name, minStatus: state.minStatus, seq: searchSeq });
  } else {
    document.body.dataset.searched = '';
  }
  showCount();
}
function onFound(m) {
  const v = state.views[m.searched];
  if (m.seq !== searchSeq || v !== state.view) return;
  v.searching = false;
  v.matches = m.found || new Int32Array(0);
  performance.measure('rj-search', { start: searchSentAt, end: performance.now() });
  if (v.matches.length) gotoMatch(1); else { showCount(); render(); }
  document.body.dataset.searched = m.query;
}
dataHooks.found = onFound;
function gotoMatch(dir) {
  const v = state.view;
  if (!v || !v.matches || v.matches.length === 0) return;
  if (v.match < 0) {
    // The first match after the selection (or before it, going back).
    let lo = 0, hi = v.matches.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (v.matches[mid] < v.sel) lo = mid + 1; else hi = mid; }
    v.match = dir > 0 ? lo % v.matches.length : (lo - 1 + v.matches.length) % v.matches.length;
  } else {
    v.match = (v.match + dir + v.matches.length) % v.matches.length;
  }
  selectRow(v.matches[v.match], true);
  showCount();
}
function setQuery(q, now) {
  state.query = q;
  state.folded = fold(q);
  clearTimeout(searchTimer);
  if (now || !q) runSearch();
  else searchTimer = setTimeout(runSearch, SEARCH_PAUSE);
  renderRows(); // the marks follow the query at once
  if (!q) render();
}
searchBox.addEventListener('input', () => setQuery(searchBox.value, false));
searchBox.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') {
    e.preventDefault();
    const v = state.view;
    // Enter before the pause is over runs the query now.
    if (v && !v.matches && state.query) { clearTimeout(searchTimer); runSearch(); }
    else gotoMatch(e.shiftKey ? -1 : 1);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    scroller.focus();
  }
});
$('search-next').addEventListener('click', () => gotoMatch(1));
$('search-prev').addEventListener('click', () => gotoMatch(-1));
