// ---- main: the header, the controls, and the page's life ----------------------
performance.mark('rj-start');
const readLinkAtStart = readLink();

function bold(parent, text, cls) {
  const b = document.createElement('b');
  if (cls) b.className = cls;
  b.textContent = text;
  parent.appendChild(b);
}
function header(v) {
  $('title').textContent = visibleText(meta.title);
  const totals = $('totals');
  totals.textContent = '';
  const words = (text) => totals.appendChild(document.createTextNode(text));
  bold(totals, count(meta.views.report.count - 1)); words(meta.views.report.count - 1 === 1 ? ' item, ' : ' items, ');
  const ne = errorsOf(v, 0), nw = warningsOf(v, 0);
  bold(totals, count(ne), ne ? 'fatal' : ''); words(ne === 1 ? ' error, ' : ' errors, ');
  bold(totals, count(nw), nw ? 'warning' : ''); words(nw === 1 ? ' warning, status ' : ' warnings, status ');
  const s = statusOf(v, 0);
  bold(totals, meta.statuses[s] || String(s), ['', 'warning', 'fatal'][s] || '');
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
      (meta.tornBytes ? ', ' + counted(meta.tornBytes, 'byte') + ' of a torn tail dropped' : '') +
      (meta.damagedOffset >= 0 ? ', damaged at byte ' + count(meta.damagedOffset) : '');
    ending.className = 'cut';
  }
  if (meta.source) ending.title = meta.source;
}

function showProgress(name, done, n) {
  const p = $('progress');
  p.hidden = false;
  p.querySelector('progress').max = n;
  p.querySelector('progress').value = done;
  p.querySelector('span').textContent = (name === 'om' ? 'OM version: ' : 'Reading rows: ') + count(done) + ' of ' + count(n);
}
dataHooks.progress = showProgress;

function showView(name) {
  const v = state.views[name];
  $('view-report').setAttribute('aria-selected', name === 'report' ? 'true' : 'false');
  $('view-om').setAttribute('aria-selected', name === 'om' ? 'true' : 'false');
  $('om-note').hidden = name !== 'om';
  scroller.setAttribute('aria-label', name === 'om' ? 'OM version' : 'Report');
  document.body.dataset.view = name;
  state.wanted = name;
  if (!v) { requestView(name); document.body.dataset.viewReady = ''; return; }
  state.view = v;
  rebuild(v);
  tabLabels(v);
  runSearch();
  render();
  document.body.dataset.viewReady = name;
}

dataHooks.preview = (v) => {
  if (state.view) return;
  state.view = v;
  header(v);
  rebuild(v);
  render();
  document.body.dataset.preview = 'true';
  performance.mark('rj-first-rows');
  requestAnimationFrame(() => setTimeout(() => performance.mark('rj-painted'), 0));
};
dataHooks.view = (v) => {
  if (v.name === 'report') {
    $('progress').hidden = true;
    const preview = state.view;
    if (preview) { v.sel = preview.sel < v.n ? preview.sel : 0; v.pos = preview.pos; }
    header(v);
    const link = readLinkAtStart;
    state.view = null;
    showView(link && link.view === 'om' ? 'om' : 'report');
    if (!state.view) state.view = v;
    if (v.problems.length) showTab('problems', true);
    if (link && link.view === 'report') followLink(link);
    if (!link || link.view === 'report') linkState.live = true;
    document.body.dataset.ready = 'true';
    if (!performance.getEntriesByName('rj-painted').length) {
      performance.mark('rj-first-rows');
      requestAnimationFrame(() => setTimeout(() => performance.mark('rj-painted'), 0));
    }
    performance.mark('rj-idle');
  } else {
    $('progress').hidden = true;
    if (state.wanted === v.name) { showView(v.name); followLink(readLinkAtStart); linkState.live = true; }
  }
};
function followLink(link) {
  if (!link || !state.view || state.view.name !== link.view) return;
  const i = rowOfIndex(state.view, link.idx);
  if (i >= 0) selectRow(i, true);
}
window.addEventListener('hashchange', () => {
  const link = readLink();
  if (!link) return;
  if (state.view && state.view.name !== link.view) showView(link.view);
  followLink(link);
});

function setUtc(utc) {
  clock.utc = utc;
  $('clock').textContent = utc ? 'UTC' : 'Local';
  $('clock').setAttribute('aria-pressed', utc ? 'false' : 'true');
  $('col-begin').textContent = utc ? 'Begin (UTC)' : 'Begin (local)';
  if (state.view) { header(state.views.report || state.view); render(); }
}

// Printing: the rows in sight order (the tree as folded, or the problems
// list) as plain lines, since the screen holds only the rows in sight.
const PRINT_LIMIT = 20000;
let printWhat = 'tree';
function fillPrint() {
  const v = state.view, out = $('print');
  out.textContent = '';
  if (!v) return;
  const rowsToPrint = printWhat === 'problems' ? v.problems : v.vis.subarray(0, v.visCount);
  const head = document.createElement('h2');
  head.textContent = (printWhat === 'problems' ? 'Problems of ' : v.name === 'om' ? 'OM version of ' : '') + visibleText(meta.title);
  out.appendChild(head);
  const lines = [];
  const n = Math.min(rowsToPrint.length, PRINT_LIMIT);
  for (let k = 0; k < n; ++k) {
    const i = rowsToPrint[k];
    const line = printWhat === 'problems'
      ? prefixOf(v, i) + visibleText(textOf(v, i) || '') + (v.parent[i] > 0 ? '   \u2014 ' + shortPath(v, i, 6) : '')
      : '    '.repeat(Math.min(v.depth[i], MAX_INDENT)) + prefixOf(v, i) + visibleText(textOf(v, i) || '');
    lines.push(line);
  }
  const pre = document.createElement('pre');
  pre.textContent = lines.join('\n');
  out.appendChild(pre);
  if (rowsToPrint.length > n) {
    const more = document.createElement('p');
    more.textContent = 'The first ' + count(n) + ' of ' + count(rowsToPrint.length) + ' rows.';
    out.appendChild(more);
  }
}
window.addEventListener('beforeprint', fillPrint);
window.addEventListener('afterprint', () => { $('print').textContent = ''; printWhat = 'tree'; });
$('print-tree').addEventListener('click', () => { printWhat = 'tree'; window.print(); });
$('print-problems').addEventListener('click', () => { printWhat = 'problems'; window.print(); });

$('view-report').addEventListener('click', () => showView('report'));
$('view-om').addEventListener('click', () => showView('om'));
$('min-status').addEventListener('change', (e) => setMinStatus(Number(e.target.value)));
$('next-error').addEventListener('click', () => nextMessage(2, 1));
$('next-warning').addEventListener('click', () => nextMessage(1, 1));
$('expand-all').addEventListener('click', () => setAll(false));
$('collapse-all').addEventListener('click', () => setAll(true));
$('clock').addEventListener('click', () => setUtc(!clock.utc));
$('copy-path').addEventListener('click', () => state.view && copyText(pathText(state.view, state.view.sel), 'Path'));
$('copy-link').addEventListener('click', () => state.view && copyText(linkUrl(state.view), 'Link'));
$('col-dur').addEventListener('click', () => showTab('slowest', true));
crumbs.addEventListener('click', (e) => {
  const b = e.target.closest('button');
  if (b) selectRow(Number(b.dataset.row), true);
});
scroller.addEventListener('scroll', onScroll, { passive: true });
scroller.addEventListener('wheel', onWheel, { passive: false });
window.addEventListener('resize', render);
rowsEl.addEventListener('click', (e) => {
  const el = e.target.closest('.row');
  if (!el || !state.view) return;
  const i = Number(el.dataset.row);
  if (e.target.classList.contains('tog')) toggle(i);
  else selectRow(i, false);
  scroller.focus();
});
rowsEl.addEventListener('dblclick', (e) => {
  const el = e.target.closest('.row');
  if (el) toggle(Number(el.dataset.row));
});
$('title').textContent = visibleText(meta.title);
$('om-note').hidden = true;
scroller.focus();
