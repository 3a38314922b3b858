// ---- format: durations, clock times, counts ---------------------------------
const COUNT = new Intl.NumberFormat('en-US');
const count = (n) => COUNT.format(n);
// "1 error", "2 errors"
const counted = (n, one, many) => count(n) + ' ' + (n === 1 ? one : many || one + 's');

function formatDuration(ns) {
  if (!isFinite(ns)) return 'open';
  const a = Math.abs(ns);
  if (a < 1e3) return ns.toFixed(0) + ' ns';
  if (a < 1e6) return (ns / 1e3).toPrecision(3) + ' \u00b5s';
  if (a < 1e9) return (ns / 1e6).toPrecision(3) + ' ms';
  if (a < 60e9) return (ns / 1e9).toPrecision(3) + ' s';
  const s = Math.round(a / 1e9);
  const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60);
  return (a === ns ? '' : '-') + (h ? count(h) + ' h ' : '') + m + ' min ' + (s % 60) + ' s';
}

// Times are UTC, marked Z, unless the reader asks for local time, which
// then carries its offset.
const clock = { utc: true };
const pad = (x, w) => String(x).padStart(w, '0');
function zoneOf(d) {
  if (clock.utc) return 'Z';
  const off = -d.getTimezoneOffset();
  return (off < 0 ? '-' : '+') + pad(Math.floor(Math.abs(off) / 60), 2) + ':' + pad(Math.abs(off) % 60, 2);
}
// `offsetNs` after the report's start, as a clock time (with its date).
function formatClock(offsetNs, withDate) {
  if (!isFinite(offsetNs)) return '';
  const ms = meta.startMs + (meta.startNs + offsetNs) / 1e6;
  const whole = Math.floor(ms);
  const d = new Date(whole);
  if (isNaN(d.getTime())) return '(out of range)';
  const micros = pad(Math.min(999999, Math.floor((ms - Math.floor(ms / 1000) * 1000) * 1000)), 6);
  const u = clock.utc;
  const text = pad(u ? d.getUTCHours() : d.getHours(), 2) + ':' + pad(u ? d.getUTCMinutes() : d.getMinutes(), 2) +
    ':' + pad(u ? d.getUTCSeconds() : d.getSeconds(), 2) + '.' + micros + zoneOf(d);
  if (!withDate) return text;
  return (u ? d.getUTCFullYear() : d.getFullYear()) + '-' + pad((u ? d.getUTCMonth() : d.getMonth()) + 1, 2) + '-' +
    pad(u ? d.getUTCDate() : d.getDate(), 2) + ' ' + text;
}
