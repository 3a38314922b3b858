// ---- keys: the keyboard, and the list of keys that ? shows --------------------
const KEYS = [
  ['\u2191 \u2193', 'previous / next row'], ['PgUp PgDn Home End', 'by a page, to the top or bottom'],
  ['\u2190 \u2192', 'collapse / expand, or to the parent'], ['Enter, Space', 'collapse or expand'],
  ['/', 'search'], ['Enter, n / Shift+Enter, N', 'next / previous match'],
  ['e / E', 'next / previous error'], ['w / W', 'next / previous warning'],
  ['* / -', 'expand / collapse all'], ['p', 'problems'], ['s', 'slowest items'], ['t', 'timeline'],
  ['o', 'report / OM version'], ['c', 'copy the path of the selected item'], ['l', 'copy a link to it'],
  ['u', 'UTC / local time'], ['?', 'this list'], ['Esc', 'close'],
];
function fillHelp() {
  const table = $('help-keys');
  if (table.rows.length) return;
  for (const [keys, what] of KEYS) {
    const tr = table.insertRow();
    const k = tr.insertCell(), w = tr.insertCell();
    for (const key of keys.split(/( \/ |, )/)) {
      if (key === ' / ' || key === ', ') { k.appendChild(document.createTextNode(key)); continue; }
      const kbd = document.createElement('kbd');
      kbd.textContent = key;
      k.appendChild(kbd);
    }
    w.textContent = what;
  }
}
function showHelp(open) {
  fillHelp();
  $('help').hidden = !open;
  if (open) $('help-close').focus(); else scroller.focus();
}
$('help-button').addEventListener('click', () => showHelp(true));
$('help-close').addEventListener('click', () => showHelp(false));

document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && !$('help').hidden) { showHelp(false); e.preventDefault(); return; }
  const tag = e.target.tagName;
  if (e.target === searchBox || tag === 'SELECT' || tag === 'INPUT' || e.ctrlKey || e.metaKey || e.altKey) return;
  const v = state.view;
  if (!v) return;
  const i = v.sel;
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
      else if (v.parent[i] >= 0) selectRow(v.parent[i], false);
      break;
    case 'Enter': case ' ': toggle(i); break;
    case '/': searchBox.focus(); searchBox.select(); break;
    case 'n': gotoMatch(1); break;
    case 'N': gotoMatch(-1); break;
    case 'e': nextMessage(2, 1); break;
    case 'E': nextMessage(2, -1); break;
    case 'w': nextMessage(1, 1); break;
    case 'W': nextMessage(1, -1); break;
    case '*': setAll(false); break;
    case '-': setAll(true); break;
    case 'p': showTab('problems', !(lists.open && lists.tab === 'problems')); break;
    case 's': showTab('slowest', !(lists.open && lists.tab === 'slowest')); break;
    case 't': showTab('timeline', !(lists.open && lists.tab === 'timeline')); break;
    case 'o': showView(v.name === 'om' ? 'report' : 'om'); break;
    case 'c': copyText(pathText(v, v.sel), 'Path'); break;
    case 'l': copyText(linkUrl(v), 'Link'); break;
    case 'u': setUtc(!clock.utc); break;
    case '?': showHelp($('help').hidden); break;
    default: return;
  }
  e.preventDefault();
});
