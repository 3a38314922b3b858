// ---- navigate: moving the selection and folding branches ----------------------
function selectRow(i, reveal) {
  const v = state.view;
  if (!v) return;
  if (reveal && expandPath(v, i)) rebuild(v);
  const k = visIndex(v, i);
  if (k < 0) return;
  v.sel = i;
  scrollToVis(v, k);
  render();
}
function moveBy(delta) {
  const v = state.view;
  const k = visIndex(v, v.sel);
  const next = Math.min(v.visCount - 1, Math.max(0, (k < 0 ? 0 : k) + delta));
  if (v.visCount) selectRow(v.vis[next], false);
}
function toggle(i, open) {
  const v = state.view;
  if (v.partial || !hasChildren(v, i)) return;
  v.collapsed[i] = open === undefined ? (v.collapsed[i] ? 0 : 1) : (open ? 0 : 1);
  rebuild(v);
  if (visIndex(v, v.sel) < 0) v.sel = i;
  render();
}
function setAll(collapsed) {
  const v = state.view;
  if (v.partial) return;
  for (let i = 0; i < v.n; ++i) v.collapsed[i] = collapsed && i > 0 && hasChildren(v, i) ? 1 : 0;
  rebuild(v);
  if (visIndex(v, v.sel) < 0) v.sel = 0;
  render();
}
// The next (dir 1) or previous (dir -1) message of `status` that passes the
// filter, after the selection and wrapping around.
function nextMessage(status, dir) {
  const v = state.view;
  if (v.partial) return false;
  for (let step = 1; step <= v.n; ++step) {
    const i = ((v.sel + dir * step) % v.n + v.n) % v.n;
    if (typeOf(v, i) === MESSAGE && statusOf(v, i) === status && passes(v, i)) { selectRow(i, true); return true; }
  }
  return false;
}
function setMinStatus(min) {
  state.minStatus = min;
  for (const v of Object.values(state.views)) {
    rebuild(v);
    if (visIndex(v, v.sel) < 0) v.sel = 0;
  }
  runSearch();
  render();
}
