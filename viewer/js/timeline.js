// ---- timeline: the tree over time, as a flame chart ----------------------------
// Each item is a bar from its begin to its end at the height of its depth.
// A branch narrower than a pixel is drawn as one sliver and not walked, so
// that a drawing visits about (width x levels in sight) items whatever the
// report's size. The wheel zooms around the pointer, a drag pans, a double
// click shows the whole run; a click selects the item in the tree.
const canvas = $('timeline-canvas');
const BAR = 18;
const tl = { from: 0, to: 0, view: null, bars: [], drag: null };

function cssVar(name) { return getComputedStyle(document.body).getPropertyValue(name).trim(); }
function barColor(v, i, colors) {
  const s = statusOf(v, i);
  if (s >= 2) return colors.fatal;
  if (s === 1) return colors.warning;
  return colors.types[typeOf(v, i) % colors.types.length];
}
function drawTimeline() {
  const v = state.view;
  if (!v || v.partial || $('timeline').hidden) return;
  if (tl.view !== v) { tl.view = v; tl.from = 0; tl.to = Math.max(1, v.spanEnd - v.begin[0]); }
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  canvas.width = Math.round(width * ratio); canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  const colors = { fatal: cssVar('--fatal'), warning: cssVar('--warning'), fg: cssVar('--fg'), sel: cssVar('--accent'),
    types: ['#8a94a3', '#37474f', '#5c6bc0', '#00897b', '#8e24aa', '#6d4c41', '#3949ab', '#546e7a', '#7cb342', '#2f6fb0', '#795548', '#f4511e', '#00acc1'] };
  const base = v.begin[0], scale = width / (tl.to - tl.from);
  const x = (t) => (t - base - tl.from) * scale;
  const levels = Math.floor(height / BAR);
  const bars = [], slivers = new Float64Array(levels).fill(-1);
  g.font = '11px system-ui, sans-serif';
  g.textBaseline = 'middle';
  for (let i = 0; i < v.n;) {
    const d = v.depth[i];
    if (d >= levels || (state.minStatus > 0 && statusOf(v, i) < state.minStatus)) { i = v.end[i]; continue; }
    const x0 = x(v.begin[i]), x1 = x(endOf(v, i));
    if (x1 < 0 || x0 > width) { i = v.end[i]; continue; }
    const left = Math.max(0, x0), w = Math.min(width, x1) - left;
    g.fillStyle = barColor(v, i, colors);
    const y = d * BAR;
    if (w < 1) {
      // One sliver a pixel column and level, however many branches fall there.
      const column = Math.floor(left);
      if (slivers[d] !== column) {
        slivers[d] = column;
        g.fillRect(column, y + 1, 1, BAR - 2);
        bars.push([column - 1, y, 3, i]);
      }
      i = v.end[i];
      continue;
    }
    g.fillRect(left, y + 1, Math.max(1, w - 1), BAR - 2);
    bars.push([left, y, w, i]);
    if (w > 40) {
      g.fillStyle = '#fff';
      g.save();
      g.beginPath(); g.rect(left, y, w - 2, BAR); g.clip();
      g.fillText(visibleText(textOf(v, i) || ''), left + 4, y + BAR / 2);
      g.restore();
    }
    ++i;
  }
  const sel = bars.find((b) => b[3] === v.sel);
  if (sel) {
    g.strokeStyle = colors.sel; g.lineWidth = 2;
    g.strokeRect(sel[0], sel[1] + 1, Math.max(2, sel[2]), BAR - 2);
  }
  tl.bars = bars;
  $('timeline-range').textContent = formatClock(tl.from, true) + ' \u2192 ' + formatClock(tl.to, false) +
    ' (' + formatDuration(tl.to - tl.from) + ' shown)';
}
function barAt(px, py) {
  for (let k = tl.bars.length - 1; k >= 0; --k) {
    const [x0, y0, w, i] = tl.bars[k];
    if (px >= x0 && px <= x0 + Math.max(w, 3) && py >= y0 && py < y0 + BAR) return i;
  }
  return -1;
}
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  const at = tl.from + (e.offsetX / canvas.clientWidth) * (tl.to - tl.from);
  const factor = Math.exp(e.deltaY * (e.deltaMode === 1 ? 0.05 : 0.002));
  const span = Math.max(10, (tl.to - tl.from) * factor);
  tl.from = at - (at - tl.from) * (span / (tl.to - tl.from));
  tl.to = tl.from + span;
  drawTimeline();
}, { passive: false });
canvas.addEventListener('mousedown', (e) => { tl.drag = { x: e.offsetX, from: tl.from, to: tl.to, moved: false }; });
canvas.addEventListener('mousemove', (e) => {
  if (!tl.drag) {
    const i = barAt(e.offsetX, e.offsetY);
    canvas.title = i < 0 ? '' : visibleText(textOf(state.view, i) || '') + ' \u2014 ' + formatDuration(i === 0 ? state.view.spanEnd - state.view.begin[0] : state.view.dur[i]);
    return;
  }
  const dx = e.offsetX - tl.drag.x;
  if (Math.abs(dx) > 2) tl.drag.moved = true;
  const shift = (dx / canvas.clientWidth) * (tl.drag.to - tl.drag.from);
  tl.from = tl.drag.from - shift; tl.to = tl.drag.to - shift;
  drawTimeline();
});
window.addEventListener('mouseup', (e) => {
  const drag = tl.drag;
  tl.drag = null;
  if (drag && !drag.moved && e.target === canvas) {
    const i = barAt(e.offsetX, e.offsetY);
    if (i >= 0) selectRow(i, true);
  }
});
canvas.addEventListener('dblclick', () => { tl.view = null; drawTimeline(); });
renderHooks.push(drawTimeline);
