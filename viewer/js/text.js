// ---- text: how a description is shown, and how search compares texts ------
// Shared by the page and its worker.

// Control characters become visible: C0 controls as their control
// pictures (a line feed as a return arrow), DEL as its picture, C1 controls
// and the bidirectional controls (which would reorder what follows them,
// "gpj.exe" shown as "exe.jpg") as a named mark.
const BIDI_NAMES = {
  0x061c: 'ALM', 0x200e: 'LRM', 0x200f: 'RLM', 0x202a: 'LRE', 0x202b: 'RLE', 0x202c: 'PDF',
  0x202d: 'LRO', 0x202e: 'RLO', 0x2066: 'LRI', 0x2067: 'RLI', 0x2068: 'FSI', 0x2069: 'PDI',
};
const INVISIBLE = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;
const INVISIBLE_ALL = new RegExp(INVISIBLE.source, 'g');
function visibleChar(c) {
  const code = c.charCodeAt(0);
  if (code === 10) return '\u21b5';
  if (code < 0x20) return String.fromCharCode(0x2400 + code);
  if (code === 0x7f) return '\u2421';
  const name = BIDI_NAMES[code] || 'U+' + code.toString(16).toUpperCase().padStart(4, '0');
  return '\u27e8' + name + '\u27e9';
}
function visibleText(s) {
  return INVISIBLE.test(s) ? s.replace(INVISIBLE_ALL, visibleChar) : s;
}

// Case folding by Unicode rules as the engine knows them: upper then lower
// case folds a sharp s (U+00DF) with "ss" and a long s (U+017F) with "s"; a
// capital I with a dot above (U+0130, as in Istanbul written in Turkish)
// folds with a plain i, and a final sigma with a sigma, so that a fold never
// depends on the letters around it.
function fold(s) {
  let f = s.toUpperCase().toLowerCase();
  if (f.indexOf('\u0307') >= 0) f = f.replace(/i\u0307/g, 'i');
  if (f.indexOf('\u03c2') >= 0) f = f.replace(/\u03c2/g, '\u03c3');
  return f;
}
