// ---- lists: the problems and the slowest items --------------------------------
// A panel above the tree with three tabs: the problems (every FATAL and
// WARNING, with its path), the slowest 50 items and the timeline. It opens
// on the problems when the run has any.
const panel = $('panel'), listEl = $('list'), listRows = $('list-rows'), listSpacer = $('list-spacer');
const lists = { tab: 'problems', open: false };
const listPool = [];

function listItems(v) {
  if (!v || v.partial) return null;
  if (lists.tab === 'slowest') return v.slowest;
  if (lists.tab !== 'problems') return null;
  // The problems the minimum status lets through, as the tree shows them.
  if (!state.minStatus) return v.problems;
  if (v.problemsMin !== state.minStatus) {
    v.problemsMin = state.minStatus;
    v.problemsShown = v.problems.filter((i) => passes(v, i));
  }
  return v.problemsShown;
}
// The path above row i, nearest steps last, at most `steps` of them.
function shortPath(v, i, steps) {
  const parts = [];
  for (let a = v.parent[i]; a > 0 && parts.length < steps; a = v.parent[a]) parts.push(visibleText(textOf(v, a) || ''));
  if (parts.length === steps && v.parent[i] > 0) parts.push('\u2026');
  return parts.reverse().join(' \u203a ');
}
function listRow(k) {
  while (listPool.length <= k) {
    const el = document.createElement('div');
    el.className = 'lrow';
    for (const cls of ['icon', 'prefix', 'descr', 'lpath', 'dur']) {
      const s = document.createElement('span');
      s.className = cls;
      el.appendChild(s);
    }
    listRows.appendChild(el);
    listPool.push(el);
  }
  return listPool[k];
}
function renderList() {
  const v = state.view;
  const items = listItems(v);
  $('list-empty').hidden = !items || items.length > 0;
  listEl.hidden = !items || lists.tab === 'timeline';
  if (!items) { listPool.forEach((el) => { el.hidden = true; }); return; }
  listSpacer.style.height = Math.min(items.length * ROW, MAX_HEIGHT) + 'px';
  listEl.style.height = (Math.min(items.length, 12) * ROW + 2) + 'px';
  const range = Math.max(1, Math.min(items.length * ROW, MAX_HEIGHT) - listEl.clientHeight);
  const per = Math.max(0, items.length - Math.floor(listEl.clientHeight / ROW));
  const first = items.length * ROW <= MAX_HEIGHT ? Math.floor(listEl.scrollTop / ROW) : Math.round(listEl.scrollTop / range * per);
  const shift = items.length * ROW <= MAX_HEIGHT ? listEl.scrollTop % ROW : 0;
  const inSight = Math.max(0, Math.min(items.length - first, Math.ceil(listEl.clientHeight / ROW) + 1));
  for (let k = 0; k < inSight; ++k) {
    const i = items[first + k];
    const el = listRow(k);
    el.hidden = false;
    el.style.top = (k * ROW - shift) + 'px';
    el.dataset.row = i;
    el.className = 'lrow s' + statusOf(v, i) + (i === v.sel ? ' sel' : '');
    const [icon, prefix, descr, lpath, dur] = el.children;
    iconFor(icon, v, i);
    setText(prefix, prefixOf(v, i));
    setText(descr, visibleText(textOf(v, i) || ''));
    setText(lpath, shortPath(v, i, 6));
    setText(dur, lists.tab === 'slowest' ? formatDuration(v.dur[i]) : '');
  }
  for (let k = inSight; k < listPool.length; ++k) listPool[k].hidden = true;
}
function showTab(tab, open) {
  lists.tab = tab;
  if (open !== undefined) lists.open = open;
  panel.classList.toggle('open', lists.open);
  for (const name of ['problems', 'slowest', 'timeline']) {
    $('tab-' + name).setAttribute('aria-selected', lists.open && name === tab ? 'true' : 'false');
  }
  $('timeline').hidden = !lists.open || tab !== 'timeline';
  $('list-tools').hidden = tab === 'timeline';
  listEl.scrollTop = 0;
  renderList();
  if (lists.open && tab === 'timeline') drawTimeline();
}
function tabLabels(v) {
  const p = v.problems ? v.problems.length : 0;
  $('tab-problems').textContent = 'Problems (' + count(p) + ')';
  $('tab-slowest').textContent = 'Slowest ' + (v.slowest ? v.slowest.length : 50);
}
listEl.addEventListener('scroll', renderList, { passive: true });
listRows.addEventListener('click', (e) => {
  const el = e.target.closest('.lrow');
  if (el) selectRow(Number(el.dataset.row), true);
});
for (const name of ['problems', 'slowest', 'timeline']) {
  $('tab-' + name).addEventListener('click', () => showTab(name, !(lists.open && lists.tab === name)));
}
renderHooks.push(renderList);
