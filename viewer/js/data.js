// ---- data: the rows reach the worker, the decoded views come back -------------
// The data elements follow this script in the page. A mutation observer sees
// each one inserted; an element is complete once the parser has put
// something after it (or has finished), and then its text goes to the worker
// and the element leaves the page.
const dataHooks = { preview: null, view: null, progress: null, found: null };

// The worker's code on this thread, its messages delivered as tasks: for a
// browser that gives no worker (or refuses a blob: worker on a local file).
function inPageWorker() {
  const page = { onmessage: null, terminate() {} };
  const inner = { postMessage: (m) => setTimeout(() => page.onmessage({ data: m }), 0), onmessage: null };
  rjWorker(inner);
  page.postMessage = (m) => setTimeout(() => inner.onmessage({ data: m }), 0);
  return page;
}
function startWorker() {
  const source = "'use strict';(" + rjWorker.toString() + ')(self);';
  try {
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const started = new Worker(url);
    URL.revokeObjectURL(url);
    return started;
  } catch (e) {
    return inPageWorker();
  }
}
// No chunk leaves the page before the worker has said it runs: one that
// fails to start (its error comes later) is replaced by the in-page one.
let worker = startWorker();
let workerReady = false;
worker.onerror = () => {
  if (workerReady) return;
  worker.terminate();
  worker = inPageWorker();
  worker.onmessage = onWorkerMessage;
  worker.postMessage({ counts: meta.views });
};
worker.postMessage({ counts: meta.views });

// At most CHUNKS_AHEAD chunks wait in the worker's queue: the others stay
// in the page, so that the text of a chunk is held once while it waits. A
// chunk goes as UTF-8 bytes in a buffer that is transferred, not copied, and
// comes back for the next chunk once the worker is through with it, so that
// reading the rows leaves no garbage behind.
const CHUNKS_AHEAD = 2;
const buffers = [];
const encoder = new TextEncoder();
function sendChunk(text) {
  const need = text.length * 3; // UTF-8 takes at most three bytes a UTF-16 unit
  let buffer = buffers.pop();
  if (!buffer || buffer.byteLength < need) buffer = new ArrayBuffer(Math.max(need, 1 << 20));
  const { written } = encoder.encodeInto(text, new Uint8Array(buffer));
  worker.postMessage({ chunk: buffer, length: written }, [buffer]);
}
let chunksSent = 0, chunksTaken = 0, parsed = false;
function sendChunks() {
  const els = document.querySelectorAll('script[type="application/x-rj-rows"]');
  for (const el of els) {
    if (!workerReady || chunksSent - chunksTaken >= CHUNKS_AHEAD || (!parsed && !el.nextSibling)) break;
    // The text node's own string: no copy, where textContent would join one.
    const text = el.childNodes.length === 1 ? el.firstChild.data : el.textContent;
    el.remove();
    sendChunk(text);
    ++chunksSent;
  }
}
const chunkWatch = new MutationObserver(() => sendChunks());
chunkWatch.observe(document.body, { childList: true });
const whenParsed = (fn) => (document.readyState === 'loading'
  ? document.addEventListener('DOMContentLoaded', fn, { once: true }) : fn());
whenParsed(() => { chunkWatch.disconnect(); parsed = true; sendChunks(); });

function takeTexts(m) {
  for (let k = 0; k < m.texts.length; ++k) texts[m.first + k] = m.texts[k];
  for (const [k, bytes] of m.raw) rawTexts.set(m.first + k, bytes);
}

function onWorkerMessage(e) {
  const m = e.data;
  if (m.ready) {
    workerReady = true;
    sendChunks();
  } else if (m.taken) {
    // The worker is through with a chunk: the next may go.
    ++chunksTaken;
    if (m.buffer && buffers.length < CHUNKS_AHEAD) buffers.push(m.buffer);
    if (parsed && chunksTaken === chunksSent && !document.querySelector('script[type="application/x-rj-rows"]')) buffers.length = 0;
    sendChunks();
  } else if (m.texts) {
    takeTexts(m);
  } else if (m.progress) {
    dataHooks.progress(m.progress, m.done, m.n);
  } else if (m.preview) {
    dataHooks.preview(makeView(m.preview, m.n, m.arrays, m.odd, m.big, m.spanEnd, true));
  } else if (m.view) {
    const v = makeView(m.view, m.n, m.arrays, m.odd, m.big, m.spanEnd, false);
    for (const [row, a] of m.attrs) v.attrs.set(row, a);
    state.views[m.view] = v;
    dataHooks.view(v);
  } else if (m.found !== undefined) {
    dataHooks.found(m);
  }
}
worker.onmessage = onWorkerMessage;
// Asks for a view that is decoded only when wanted (the OM version).
const requested = {};
function requestView(name) {
  if (state.views[name] || requested[name]) return;
  requested[name] = true;
  worker.postMessage({ decode: name });
}
