// ---- details: the selected item in full, its path, its link -------------------
const details = $('details'), crumbs = $('crumbs');

function hexBytes(base64) {
  const bin = atob(base64);
  let out = '';
  for (let k = 0; k < bin.length; ++k) out += (k ? ' ' : '') + bin.charCodeAt(k).toString(16).padStart(2, '0');
  return out;
}
// The path of row i as text, one step a line: "TYPE: description".
function pathText(v, i) {
  return pathOf(v, i).map((a) => prefixOf(v, a) + visibleText(textOf(v, a) || '')).join('\n');
}
function itemLink(v, i) {
  return (v.name === 'om' ? '#om=' : '#item=') + indexOf(v, i);
}

function addField(dl, name, value, cls) {
  const dt = document.createElement('dt');
  dt.textContent = name;
  const dd = document.createElement('dd');
  dd.textContent = value;
  if (cls) dd.className = cls;
  dl.append(dt, dd);
  return dd;
}
function renderDetails(v) {
  const i = v.sel;
  if (details.dataset.row === String(i) && details.dataset.view === v.name && details.dataset.utc === String(clock.utc)) return;
  details.dataset.row = i; details.dataset.view = v.name; details.dataset.utc = clock.utc;
  const body = $('details-body');
  body.textContent = '';
  const t = typeOf(v, i), s = statusOf(v, i);
  const descr = document.createElement('div');
  descr.className = 'full s' + s;
  descr.id = 'details-text';
  descr.textContent = visibleText(textOf(v, i) || '');
  body.appendChild(descr);
  const dl = document.createElement('dl');
  addField(dl, 'Index', i === 0 ? 'root (-1)' : String(indexOf(v, i)));
  addField(dl, 'Type', meta.typeNames[t] || String(t));
  addField(dl, 'Status', meta.statuses[s] || String(s), 'status s' + s);
  const sv = savedOf(v, i);
  if (sv) addField(dl, 'Saved', meta.saved[sv] || String(sv));
  addField(dl, 'Begin', formatClock(v.begin[i], true));
  addField(dl, 'End', i === 0 || !isFinite(v.dur[i]) ? 'open' : formatClock(v.begin[i] + v.dur[i], true));
  addField(dl, 'Duration', formatDuration(i === 0 ? v.spanEnd - v.begin[0] : v.dur[i]));
  if (t !== MESSAGE) {
    const ne = errorsOf(v, i), nw = warningsOf(v, i);
    addField(dl, 'Errors', count(ne), ne ? 'status s2' : '');
    addField(dl, 'Warnings', count(nw), nw ? 'status s1' : '');
    addField(dl, 'Items below', count(v.end[i] - i - 1));
  }
  addField(dl, 'Depth', count(v.depth[i]));
  const raw = rawTexts.get(v.text[i]);
  if (raw !== undefined) addField(dl, 'Bytes (not UTF-8)', hexBytes(raw), 'bytes').id = 'details-bytes';
  body.appendChild(dl);
  // Extra attributes of the item, as the data gives them (see ViewerData.h).
  const attrs = v.attrs.get(i);
  if (attrs) {
    const h = document.createElement('h3');
    h.textContent = 'Fields';
    const fl = document.createElement('dl');
    fl.id = 'details-fields';
    for (const [name, value] of Object.entries(attrs)) addField(fl, name, typeof value === 'string' ? visibleText(value) : JSON.stringify(value));
    body.append(h, fl);
  }
  const path = document.createElement('pre');
  path.className = 'path';
  path.id = 'details-path';
  path.textContent = pathText(v, i);
  const ph = document.createElement('h3');
  ph.textContent = 'Path';
  body.append(ph, path);
}

// The breadcrumb: the selected item's ancestors, each a button; a deep
// branch shows its first and last steps and how many lie between.
function renderCrumbs(v) {
  crumbs.textContent = '';
  const path = pathOf(v, v.sel);
  const steps = path.length > 9 ? [...path.slice(0, 2), -1, ...path.slice(-6)] : path;
  steps.forEach((a, k) => {
    if (k) crumbs.appendChild(document.createTextNode(' \u203a '));
    if (a < 0) {
      const gap = document.createElement('span');
      gap.className = 'gap';
      gap.textContent = '\u2026 ' + counted(path.length - 8, 'level') + ' \u2026';
      crumbs.appendChild(gap);
      return;
    }
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.row = a;
    b.textContent = a === 0 ? (visibleText(textOf(v, 0) || '') || 'report') : visibleText(textOf(v, a) || '');
    if (a === v.sel) b.setAttribute('aria-current', 'true');
    crumbs.appendChild(b);
  });
}

// The selection in the address: #item=N (the report's item index, the root
// -1) or #om=N; opening such a link selects and reveals the item.
function writeLink(v) {
  if (v.partial || !linkState.live) return;
  const link = itemLink(v, v.sel);
  if (location.hash !== link) history.replaceState(null, '', link);
}
const linkState = { live: false }; // written once the page's own link was followed
function readLink() {
  const m = /^#(item|om)=(-?\d+)$/.exec(location.hash);
  return m ? { view: m[1] === 'om' ? 'om' : 'report', idx: Number(m[2]) } : null;
}

// Copies text to the clipboard and says so; the clipboard API where the
// page may use it, a selected text area otherwise.
function copyText(text, what) {
  const note = $('copied');
  const done = () => { note.textContent = what + ' copied'; note.dataset.text = text; };
  const fallback = () => {
    const area = document.createElement('textarea');
    area.value = text;
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
    area.remove();
    done();
  };
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
  else fallback();
}
function linkUrl(v) {
  return location.href.replace(/#.*$/, '') + itemLink(v, v.sel);
}
renderHooks.push(renderDetails, renderCrumbs, writeLink);
