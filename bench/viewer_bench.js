// The viewer's benchmark: for reports of 1M and 10M items (a typical job,
// and the same job with every text distinct) it measures rj html against
// rj text, the page's size beyond the texts, and in headless Chromium the
// time to the first rows and to the whole tree, the renderer's peak memory,
// the longest main-thread task, the time a search answers in and how long
// a keystroke waits. Prints Markdown tables with each goal met or missed, and
// writes the figures as JSON.
//
// Environment: RJ_TOOL (rj), RJ_VIEWER_JOB (runjournal_viewer_job),
// RJ_NODE_MODULES, RJ_CHROMIUM, RJ_BENCH_DIR (work and results folder),
// RJ_VIEWER_SIZES (default "1000000,10000000").
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { launch } = require('../tests/viewer/Browser.js');

const dir = process.env.RJ_BENCH_DIR;
const sizes = (process.env.RJ_VIEWER_SIZES || '1000000,10000000').split(',').map(Number);
fs.mkdirSync(dir, { recursive: true });

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function timeOnce(args) {
  const start = process.hrtime.bigint();
  const run = spawnSync(process.env.RJ_TOOL, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  if (run.status !== 0) throw new Error(`rj ${args.join(' ')} failed: ${run.status}`);
  return Number(process.hrtime.bigint() - start) / 1e9;
}
// `rj text` and `rj html` in turns, five pairs (the machine is shared, so
// the pairs see the same load): their median wall times and the median of
// the pairs' ratios.
function timeTextAndHtml(journal, html) {
  const text = [], page = [], ratios = [];
  for (let k = 0; k < 5; ++k) {
    text.push(timeOnce(['text', journal]));
    page.push(timeOnce(['html', journal, '-o', html]));
    ratios.push(page[k] / text[k]);
  }
  return { text: median(text), html: median(page), ratio: median(ratios) };
}

function rendererRss(processes) {
  let largest = 0;
  for (const p of processes.filter((q) => q.type === 'renderer')) {
    try {
      const status = fs.readFileSync(`/proc/${p.id}/status`, 'utf8');
      largest = Math.max(largest, Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024);
    } catch (e) { /* gone */ }
  }
  return largest;
}

// Every main-thread task longer than 50 ms, from the document's start, as
// the page's long-task entries give them.
const WATCH_TASKS = `window.__rjTasks = [];
new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__rjTasks.push([e.startTime, e.duration]); })
  .observe({ type: 'longtask', buffered: true });`;

async function measurePage(browser, browserCdp, file, queries) {
  // The renderer's resident memory, sampled every 100 ms from the start:
  // its peak while the page loads, decodes and searches.
  let peak = 0, sampling = true;
  const sample = async () => {
    while (sampling) {
      try { peak = Math.max(peak, rendererRss((await browserCdp.send('SystemInfo.getProcessInfo')).processInfo)); } catch (e) { /* closing */ }
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  const sampler = sample();
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(WATCH_TASKS);
  const cdp = await page.createCDPSession();
  await page.goto('file://' + file, { waitUntil: 'domcontentloaded', timeout: 600000 });
  await page.waitForFunction(() => performance.getEntriesByName('rj-painted').length > 0, { timeout: 600000, polling: 50 });
  const firstRowsMs = await page.evaluate(() => performance.getEntriesByName('rj-painted')[0].startTime);
  const rows = await page.$$eval('#rows .row:not([hidden])', (els) => els.length);
  await page.waitForFunction(() => performance.getEntriesByName('rj-idle').length > 0, { timeout: 600000, polling: 100 });
  const idleMs = await page.evaluate(() => performance.getEntriesByName('rj-idle')[0].startTime);
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name).value;
  const loadTasks = await page.evaluate(() => window.__rjTasks.map((t) => t[1]));
  // Searches: the query set at once (as a paste would), then the worker's
  // answer; the time from the query's sending to its answer shown.
  const searches = [];
  for (const q of queries) {
    searches.push(await page.evaluate(async (text) => {
      const input = document.getElementById('search');
      const start = performance.now();
      input.value = text;
      input.dispatchEvent(new Event('input'));
      const handlerMs = performance.now() - start;
      while (document.body.dataset.searched !== text) await new Promise((r) => setTimeout(r, 2));
      const measures = performance.getEntriesByName('rj-search');
      return { query: text, ms: measures[measures.length - 1].duration, handlerMs,
        found: document.getElementById('search-count').textContent };
    }, q));
  }
  // Typing: keystrokes 30 ms apart, each starting a search of what is
  // typed so far; a keystroke waits at most as long as the longest task
  // on the page's thread meanwhile.
  await page.click('#search', { clickCount: 3 });
  const typed = queries[0];
  const typingFrom = await page.evaluate(() => performance.now());
  await page.keyboard.type(typed, { delay: 30 });
  await page.waitForFunction((text) => document.body.dataset.searched === text, { timeout: 600000 }, typed);
  const keyDelays = await page.evaluate((from) => window.__rjTasks.filter((t) => t[0] >= from).map((t) => t[1]), typingFrom);
  const allTasks = await page.evaluate(() => window.__rjTasks.map((t) => t[1]));
  sampling = false;
  await sampler;
  await page.close();
  return {
    firstRowsMs, idleMs, rows, jsHeapUsed: metric('JSHeapUsedSize'), jsHeapTotal: metric('JSHeapTotalSize'),
    rendererPeak: peak, searches, longestLoadTaskMs: Math.max(0, ...loadTasks), longestTaskMs: Math.max(0, ...allTasks),
    slowestKeyMs: Math.max(0, ...keyDelays),
  };
}

const mb = (bytes) => (bytes / 1048576).toFixed(0) + ' MB';
const verdict = (ok) => (ok ? 'met' : '**missed**');

(async () => {
  const results = [];
  const browser = await launch();
  const browserCdp = await browser.target().createCDPSession();
  try {
    for (const items of sizes) {
      for (const variant of ['typical', 'unique']) {
        const journal = path.join(dir, `job-${items}-${variant}.rjl`);
        const html = path.join(dir, `job-${items}-${variant}.html`);
        fs.rmSync(journal, { force: true });
        const job = JSON.parse(execFileSync(process.env.RJ_VIEWER_JOB,
          [String(items), journal].concat(variant === 'unique' ? ['unique'] : [])).toString());
        const times = timeTextAndHtml(journal, html);
        const size = fs.statSync(html).size;
        const queries = variant === 'unique' ? ['#' + Math.floor(items * 0.9), 'not closed #7']
          : ['contour is not closed', 'zz-no-such-text'];
        let page;
        try {
          page = await measurePage(browser, browserCdp, html, queries);
        } catch (e) {
          page = { error: String(e) };
        }
        const row = { items: job.items, variant, textBytes: job.textBytes, journalBytes: fs.statSync(journal).size,
          rjText: times.text, rjHtml: times.html, htmlOverText: times.ratio, htmlBytes: size,
          bytesPerItemBeyondTexts: (size - job.textBytes) / job.items, page };
        results.push(row);
        fs.rmSync(journal, { force: true });
        fs.rmSync(html, { force: true });
        console.error(`viewer bench: ${items} ${variant} done`);
      }
    }
  } finally {
    await browser.close();
  }
  fs.writeFileSync(path.join(dir, 'viewer-results.json'), JSON.stringify(results, null, 2));

  console.log('\n### The viewer\n');
  console.log('Goals for the realistic job ("typical"): at 1M items first rows ≤ 1 s and renderer peak ≤ 300 MB; ' +
    'at 10M first rows ≤ 5 s, renderer peak ≤ 1.5 GB, no main-thread task over 200 ms; a search ≤ 100 ms at 10M; ' +
    'typing never blocks (no task over 50 ms on the page thread while typing). `rj html` ≤ 3× `rj text`; page ≤ 40 B per item beyond the texts. ' +
    'The "unique" job (every text distinct) is shown for comparison, without goals.\n');
  console.log('| items | texts | rj text s | rj html s | html / text (paired) | page | B/item beyond texts | first rows s | whole tree s | renderer peak | longest task ms | slowest search ms | slowest keystroke ms |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const r of results) {
    const big = r.items > 5e6;
    const goals = r.variant === 'typical';
    const mark = (ok) => (goals ? ` (${verdict(ok)})` : '');
    const p = r.page;
    const ratio = r.htmlOverText;
    const cells = [r.items.toLocaleString('en'), r.variant, r.rjText.toFixed(2), r.rjHtml.toFixed(2),
      `${ratio.toFixed(2)}×${mark(ratio <= 3)}`, mb(r.htmlBytes),
      `${r.bytesPerItemBeyondTexts.toFixed(1)}${mark(r.bytesPerItemBeyondTexts <= 40)}`];
    if (p.error) {
      cells.push(`did not open: ${p.error.split('\n')[0]}`, '', '', '', '', '');
    } else {
      const slowest = Math.max(...p.searches.map((s) => s.ms));
      cells.push(`${(p.firstRowsMs / 1000).toFixed(2)}${mark(p.firstRowsMs <= (big ? 5000 : 1000))}`,
        (p.idleMs / 1000).toFixed(2),
        `${mb(p.rendererPeak)}${mark(p.rendererPeak <= (big ? 1.5 * 1024 : 300) * 1048576)}`,
        `${p.longestTaskMs.toFixed(0)}${big ? mark(p.longestTaskMs <= 200) : ''}`,
        `${slowest.toFixed(0)}${big ? mark(slowest <= 100) : ''}`,
        `${p.slowestKeyMs.toFixed(0)}${mark(p.slowestKeyMs <= 50)}`);
    }
    console.log('| ' + cells.join(' | ') + ' |');
  }
  console.log('\nSearches (time from the query sent to the worker to its answer shown; the input handler\'s own time):\n');
  for (const r of results) {
    if (r.page.error) continue;
    for (const s of r.page.searches) {
      console.log(`- ${r.items.toLocaleString('en')} ${r.variant}: "${s.query}" ${s.ms.toFixed(1)} ms (handler ${s.handlerMs.toFixed(1)} ms): ${s.found}`);
    }
  }
})().catch((e) => { console.error(e); process.exit(1); });
