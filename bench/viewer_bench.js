// The viewer's benchmark: for reports of 1M and 10M items (a typical job,
// and the same job with every text distinct) it measures rj html against
// rj text, the page's size beyond the texts, and in headless Chromium the
// time to the first rows, the memory the page takes and the time a search
// answers in. Prints Markdown tables with each goal met or missed, and
// writes the figures as JSON.
//
// Environment: RJ_TOOL (rj), RJ_VIEWER_JOB (runjournal_viewer_job),
// RJ_NODE_MODULES, RJ_CHROMIUM, RJ_BENCH_DIR (work and results folder),
// RJ_VIEWER_SIZES (default "1000000,10000000").
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { launch, open } = require('../tests/viewer/Browser.js');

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

async function measurePage(browser, browserCdp, file, queries) {
  const { page, cdp, requests } = await open(browser, file);
  await page.waitForFunction(() => performance.getEntriesByName('rj-painted').length > 0, { timeout: 600000 });
  const firstRowsMs = await page.evaluate(() => performance.getEntriesByName('rj-painted')[0].startTime);
  const rows = await page.$$eval('#rows .row:not([hidden])', (els) => els.length);
  // The search index and the OM version are made after the first paint.
  await page.waitForFunction(() => performance.getEntriesByName('rj-idle').length > 0, { timeout: 600000 });
  const idleMs = await page.evaluate(() => performance.getEntriesByName('rj-idle')[0].startTime);
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name).value;
  // The page's renderer, as the DevTools protocol names the processes:
  // once everything is decoded, and again after the searches.
  const rss = async () => rendererRss((await browserCdp.send('SystemInfo.getProcessInfo')).processInfo);
  const rssReady = await rss();
  const searches = [];
  for (const q of queries) {
    searches.push(await page.evaluate((text) => {
      const input = document.getElementById('search');
      const start = performance.now();
      input.value = text;
      input.dispatchEvent(new Event('input'));
      const ms = performance.now() - start;
      return { query: text, ms, found: document.getElementById('search-count').textContent };
    }, q));
  }
  const rssAfter = await rss();
  await page.close();
  return {
    firstRowsMs, idleMs, rows, jsHeapUsed: metric('JSHeapUsedSize'), jsHeapTotal: metric('JSHeapTotalSize'),
    rendererRss: Math.max(rssReady, rssAfter), searches, requests: requests.length,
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
  console.log('Goals at 1M items, scaled by ten at 10M: `rj html` ≤ 3× `rj text`; page ≤ 40 B per item beyond the texts; first rows ≤ 2 s after navigation; ≤ 400 MB; a search ≤ 200 ms.\n');
  console.log('| items | texts | rj text s | rj html s | html / text (paired) | page | B/item beyond texts | first rows s | index and OM view ready s | JS heap | renderer RSS | slowest search ms |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const r of results) {
    const scale = r.items / 1e6;
    const p = r.page;
    const ratio = r.htmlOverText;
    const cells = [r.items.toLocaleString('en'), r.variant, r.rjText.toFixed(2), r.rjHtml.toFixed(2),
      `${ratio.toFixed(2)}× (${verdict(ratio <= 3)})`, mb(r.htmlBytes),
      `${r.bytesPerItemBeyondTexts.toFixed(1)} (${verdict(r.bytesPerItemBeyondTexts <= 40)})`];
    if (p.error) {
      cells.push(`did not open: ${p.error.split('\n')[0]}`, '', '', '', '');
    } else {
      const slowest = Math.max(...p.searches.map((s) => s.ms));
      cells.push(`${(p.firstRowsMs / 1000).toFixed(2)} (${verdict(p.firstRowsMs <= 2000 * Math.max(1, scale))})`,
        (p.idleMs / 1000).toFixed(2), mb(p.jsHeapTotal),
        `${mb(p.rendererRss)} (${verdict(p.rendererRss <= 400 * 1048576 * Math.max(1, scale))})`,
        `${slowest.toFixed(0)} (${verdict(slowest <= 200 * Math.max(1, scale))})`);
    }
    console.log('| ' + cells.join(' | ') + ' |');
  }
})().catch((e) => { console.error(e); process.exit(1); });
