// The viewer in a real browser: what it shows against the text form, its
// controls, the worker that decodes and searches, and that it never reaches
// the network.
//
// Environment: RJ_NODE_MODULES (puppeteer-core), RJ_CHROMIUM, RJ_TOOL (rj),
// RJ_FIXTURE (the viewer_fixture program), RJ_ARTIFACTS (where screenshots go).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, open } = require('./Browser.js');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rj-viewer-test-'));
const artifacts = process.env.RJ_ARTIFACTS || work;
let browser;
const opened = []; // every page opened, for the request check

before(async () => {
  fs.mkdirSync(artifacts, { recursive: true });
  browser = await launch();
});
after(async () => {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const rj = (args) => execFileSync(process.env.RJ_TOOL, args);
const minNames = ['info', 'warning', 'fatal'];
const shot = (page, name) => page.screenshot({ path: path.join(artifacts, name + '.png') });

// Writes the journal of fixture `kind` and its page with rj html; gives the
// page and the text forms from rj text that the page must match.
function fixture(kind) {
  const journal = path.join(work, kind + '.rjl');
  if (!fs.existsSync(journal)) {
    execFileSync(process.env.RJ_FIXTURE, [kind, journal]);
    rj(['html', journal]);
  }
  const lines = (args) => rj(['text', journal, ...args]).toString('utf8').split('\n').slice(0, -1);
  return {
    journal,
    html: path.join(work, kind + '.html'),
    text: (min) => lines(['--min', minNames[min]]),
    omText: () => lines(['--om']),
  };
}

async function openPage(file, hash) {
  const opening = await open(browser, file + (hash || ''));
  opened.push({ file, ...opening });
  return opening.page;
}

// The rows on screen (laid out, whatever their attributes say), top to
// bottom, each as the text form would print it.
function rows(page, list) {
  return page.$$eval(list || '#rows .row', (els) =>
    els.filter((el) => el.getClientRects().length > 0).sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top)).map((el) => {
      const part = (cls) => el.querySelector('.' + cls).textContent;
      const level = Number(el.getAttribute('aria-level'));
      const saved = el.querySelector('.saved') ? part('saved') : '';
      return ' '.repeat(4 * (level - 1)) + part('prefix') + part('descr') + ' ' + (saved ? saved + ' ' : '');
    }));
}
const descrs = (page, list) => page.$$eval((list || '#rows .row') + ':not([hidden]) .descr', (els) =>
  els.filter((el) => el.getClientRects().length > 0).map((el) => el.textContent));
const rowIndex = async (page, text) => (await rows(page)).findIndex((r) => r.trim() === text);
const selected = (page) => page.$eval('#rows .row.sel .descr', (el) => el.textContent);
const textOf = (page, sel) => page.$eval(sel, (el) => el.textContent);
async function clickToggle(page, text) {
  const handles = await page.$$('#rows .row:not([hidden])');
  for (const h of handles) {
    if ((await h.$eval('.descr', (el) => el.textContent)) === text) return (await h.$('.tog')).click();
  }
  throw new Error('no row ' + text);
}
async function clickRow(page, list, text) {
  const handles = await page.$$(list + ':not([hidden])');
  for (const h of handles) {
    if ((await h.$eval('.descr', (el) => el.textContent)) === text) return h.click();
  }
  throw new Error('no row ' + text + ' in ' + list);
}
// Types a query and waits for the worker's answer.
async function search(page, query) {
  await page.click('#search', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type('#search', query);
  await page.waitForFunction((q) => document.body.dataset.searched === q, {}, query);
}
async function showView(page, name) {
  await page.click(name === 'om' ? '#view-om' : '#view-report');
  await page.waitForFunction((n) => document.body.dataset.viewReady === n, {}, name);
}

test('the worked example shows the text form rows in order, for every minimum status', async () => {
  const ex = fixture('example');
  const page = await openPage(ex.html);
  assert.deepEqual(await rows(page), ex.text(0));
  assert.equal(ex.text(0).length, 8);
  await shot(page, 'viewer-example');
  for (const min of [1, 2, 0]) {
    await page.select('#min-status', String(min));
    assert.deepEqual(await rows(page), ex.text(min), 'minimum status ' + min);
  }
  await page.select('#min-status', '1');
  await shot(page, 'viewer-example-warning');
});

test('the header shows the totals with their plurals, the time span in UTC or local time, and the source', async () => {
  const page = await openPage(fixture('example').html);
  assert.equal(await textOf(page, '#totals'), '7 items, 1 error, 1 warning, status FATAL');
  const utc = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}Z → \d\d:\d\d:\d\d\.\d{6}Z \(.+\)$/;
  assert.match(await textOf(page, '#span'), utc);
  assert.match((await textOf(page, '#rows .row .when')), /^\d\d:\d\d:\d\d\.\d{6}Z$/);
  assert.equal(await textOf(page, '#col-begin'), 'Begin (UTC)');
  await page.click('#clock');
  assert.match(await textOf(page, '#span'), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d → /);
  assert.equal(await textOf(page, '#col-begin'), 'Begin (local)');
  await page.click('#clock');
  assert.match(await textOf(page, '#span'), utc);
  assert.equal(await textOf(page, '#ending'), 'journal ended cleanly');
  assert.equal(await page.$eval('#ending', (el) => el.title), 'example.rjl');
  assert.equal(await page.title(), 'Night batch');
  // The column headers name what the rows show.
  assert.deepEqual(await page.$$eval('#columns > *', (els) => els.map((el) => el.textContent)),
    ['Item (error and warning counts in red and amber)', 'Begin (UTC)', 'Duration']);
});

test('counts carry thousands separators', async () => {
  const page = await openPage(fixture('many').html);
  assert.equal(await textOf(page, '#totals'), '20,000 items, 0 errors, 0 warnings, status INFO');
  await search(page, 'item 1');
  assert.equal(await textOf(page, '#search-count'), '1 of 11,111');
});

test('collapsing hides a branch and expanding brings it back, by mouse and by keyboard', async () => {
  const ex = fixture('example');
  const page = await openPage(ex.html);
  const all = ex.text(0);
  await clickToggle(page, 'Import');
  assert.deepEqual(await rows(page), [all[0], all[1], all[5], all[6], all[7]]);
  assert.equal(await page.$eval('#rows .row[aria-level="2"]', (el) => el.getAttribute('aria-expanded')), 'false');
  await clickToggle(page, 'Import');
  assert.deepEqual(await rows(page), all);

  // Keyboard: down to the model, left collapses it, right opens it again,
  // right once more moves into it.
  await page.focus('#scroller');
  await page.keyboard.press('Home');
  for (let k = 0; k < 5; ++k) await page.keyboard.press('ArrowDown');
  assert.equal(await selected(page), 'Blouse');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await rows(page), all.slice(0, 6));
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await rows(page), all);
  await page.keyboard.press('ArrowRight');
  assert.equal(await selected(page), 'NT-3');
  await page.keyboard.press('ArrowLeft'); // a leaf: up to its parent
  assert.equal(await selected(page), 'Blouse');

  await page.click('#collapse-all');
  assert.deepEqual(await rows(page), [all[0], all[1], all[5]]);
  await page.click('#expand-all');
  assert.deepEqual(await rows(page), all);
});

test('next error and next warning select the messages and reveal them', async () => {
  const page = await openPage(fixture('example').html);
  await page.click('#collapse-all');
  await page.click('#next-error');
  assert.equal(await selected(page), 'Rule table not found');
  await page.click('#next-warning');
  assert.equal(await selected(page), 'Seam allowance missing');
  assert.notEqual(await rowIndex(page, 'WARNING: Seam allowance missing'), -1);
  await page.focus('#scroller');
  await page.keyboard.press('e');
  assert.equal(await selected(page), 'Rule table not found');
});

test('the OM version is the second view, explained, with the report\'s times', async () => {
  const ex = fixture('showcase');
  const page = await openPage(ex.html);
  const times = async () => page.$$eval('#rows .row', (els) => els.filter((el) => !el.hidden)
    .map((el) => [el.querySelector('.descr').textContent, el.querySelector('.when').textContent, el.querySelector('.dur').textContent]));
  const report = await times();
  assert.equal(await page.$eval('#om-note', (el) => el.hidden), true);
  await showView(page, 'om');
  assert.deepEqual(await rows(page), ex.omText());
  assert.match(await textOf(page, '#om-note'), /merged object view . one item per object, whatever the activities it appeared under/);
  assert.equal(await page.$eval('#om-note', (el) => el.hidden), false);
  await shot(page, 'viewer-om');
  // Every object begins when it first appeared in the report (the times
  // are not shifted), and the root spans the run as the report's does.
  const om = await times();
  const begins = new Set(report.map((r) => r[1]));
  for (const [descr, when] of om) assert.ok(begins.has(when), descr + ' at ' + when);
  assert.equal(om[0][2], report[0][2]);
  assert.notEqual(om[0][2], '0 ns');
  await showView(page, 'report');
  assert.deepEqual(await rows(page), ex.text(0));
});

test('search runs in the worker: it finds a deep item, expands its path, highlights it, steps between matches and clears', async () => {
  const deep = fixture('deep');
  const page = await openPage(deep.html);
  await page.click('#collapse-all');
  await search(page, 'NEEDLE');
  assert.equal(await textOf(page, '#search-count'), '1 of 1');
  assert.equal(await selected(page), 'needle at the bottom');
  assert.equal(await page.$eval('#rows .row.sel mark', (el) => el.textContent), 'needle');
  assert.equal(await page.$eval('#rows .row.sel', (el) => el.getAttribute('aria-level')), '302');
  // Its whole path is open: every level row in the page is expanded.
  const levels = await page.$$eval('#rows .row:not([hidden])', (els) => els
    .filter((el) => el.querySelector('.descr').textContent.startsWith('level '))
    .map((el) => el.getAttribute('aria-expanded')));
  assert.ok(levels.length > 0 && levels.every((e) => e === 'true'));
  // The breadcrumb shows the deep path shortened; a step selects its item.
  assert.match(await textOf(page, '#crumbs'), /^Hostile <b>batch<\/b> & co › level 0 › … 294 levels … › level 295 › .* › needle at the bottom$/);
  await page.click('#crumbs button[data-row]:nth-of-type(2)');
  assert.equal(await selected(page), 'level 0');

  // Under a minimum status the search finds only what the tree shows.
  await page.select('#min-status', '2');
  await search(page, 'level 29');
  assert.equal(await textOf(page, '#search-count'), '1 of 11'); // "level 29", "level 290" to "level 299"
  await search(page, 'sibling');
  assert.equal(await textOf(page, '#search-count'), 'no match');
  await page.select('#min-status', '0');

  await search(page, 'sibling 4');
  // "sibling 4" and "sibling 40" to "sibling 49".
  assert.equal(await textOf(page, '#search-count'), '1 of 11');
  assert.equal(await selected(page), 'sibling 4');
  await page.keyboard.press('Enter');
  assert.equal(await selected(page), 'sibling 40');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Shift');
  assert.equal(await selected(page), 'sibling 49');
  assert.equal(await textOf(page, '#search-count'), '11 of 11');
  assert.ok((await page.$$('#rows .row:not([hidden]) mark')).length >= 2);
  // Clearing the query takes every highlight away.
  await page.click('#search', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.getElementById('search-count').textContent === '');
  assert.equal((await page.$$('#rows mark')).length, 0);
  assert.equal((await page.$$('#rows .row.hit')).length, 0);
});

test('search folds case by Unicode rules', async () => {
  const page = await openPage(fixture('texts').html);
  for (const [query, found] of [['istanbul', 'Flight to İstanbul'], ['İSTANBUL', 'Flight to İstanbul'],
    ['STRASSE', 'Straße closed'], ['CRÈME', 'caf\ufffd crème \ufffd\ufffd']]) {
    await search(page, query);
    assert.equal(await textOf(page, '#search-count'), '1 of 1', query);
    assert.equal(await selected(page), found, query);
    assert.ok((await page.$eval('#rows .row.sel mark', (el) => el.textContent)).length > 0, query);
  }
  assert.equal(await page.$eval('#rows .row.sel mark', (el) => el.textContent), 'crème');
});

test('text shows as the page can show it: U+FFFD with the exact bytes, control characters and bidirectional overrides visible', async () => {
  const page = await openPage(fixture('texts').html);
  const shown = await descrs(page);
  assert.ok(shown.includes('caf\ufffd crème \ufffd\ufffd'), shown.join('|'));
  assert.ok(shown.includes('title\u241b]0;pwned\u2407 clear\u241b[2J tab\u2409here'), shown.join('|'));
  assert.ok(shown.includes('invoice_\u27e8RLO\u27e9gpj.exe'), shown.join('|'));
  assert.ok(shown.includes('next\u27e8U+0085\u27e9line'), shown.join('|'));
  assert.equal(await page.title(), 'Hostile <b>batch</b> & co');
  // Nothing that would act on the terminal or reorder the text is left.
  const all = await page.$eval('#work', (el) => el.textContent);
  assert.doesNotMatch(all, /[\u0000-\u0008\u000b-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/);
  // The details pane gives the bytes of a text that is not UTF-8.
  await clickRow(page, '#rows .row', 'caf\ufffd crème \ufffd\ufffd');
  assert.equal(await textOf(page, '#details-text'), 'caf\ufffd crème \ufffd\ufffd');
  assert.equal(await textOf(page, '#details-bytes'), '63 61 66 e9 20 63 72 c3 a8 6d 65 20 ff fe');
  await clickRow(page, '#rows .row', 'Flight to İstanbul');
  assert.equal((await page.$$('#details-bytes')).length, 0);
  await shot(page, 'viewer-texts');
});

test('descriptions are shown as text, never run as markup or script', async () => {
  const deep = fixture('deep');
  const page = await openPage(deep.html);
  const shown = await rows(page);
  const expected = deep.text(0);
  assert.ok(shown.length > 5 && shown.length < expected.length);
  shown.forEach((r, k) => assert.equal(r, expected[k].includes('\ufffd') ? r : expected[k]));
  assert.equal(await page.title(), 'Hostile <b>batch</b> & co');
  assert.equal(await textOf(page, '#title'), 'Hostile <b>batch</b> & co');
  assert.equal(await page.$$eval('#title *, #rows .descr *:not(mark), #details-body .full *, img, iframe, object, embed', (els) => els.length), 0);
  // The page's own script and its metadata; the data blocks are gone once read.
  assert.equal(await page.$$eval('script', (els) => els.length), 2);
  // Every policy but the worker's from a blob: URL stays 'none'.
  const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (el) => el.content);
  assert.match(csp, /worker-src blob:;/);
  assert.match(csp, /default-src 'none'/);
  assert.match(csp, /connect-src 'none'/);
});

test('only the rows in sight are in the page, at any scroll position', async () => {
  const many = fixture('many');
  const page = await openPage(many.html);
  const counted = () => page.$$eval('#rows .row:not([hidden])', (els) => els.length);
  assert.ok((await counted()) < 60);
  await page.$eval('#scroller', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#rows .row:not([hidden]) .descr')]
    .some((el) => el.textContent === 'item 19999'));
  const all = many.text(0);
  const tail = await rows(page);
  assert.ok((await counted()) < 60);
  assert.deepEqual(tail.slice(-3), all.slice(-3));
  await page.focus('#scroller');
  await page.keyboard.press('Home');
  assert.deepEqual((await rows(page)).slice(0, 3), all.slice(0, 3));
  await page.keyboard.press('End');
  assert.equal(await selected(page), 'item 19999');
});

test('past the browser\'s scroll height the wheel still moves row by row, and the scroll bar reaches every row', async () => {
  const page = await openPage(fixture('huge').html, '#item=300000');
  await page.waitForFunction(() => document.querySelector('#rows .row.sel'));
  assert.equal(await selected(page), 'row 299999');
  const top = async () => (await descrs(page))[0];
  const before = Number((await top()).split(' ')[1]);
  await page.mouse.move(300, 500);
  for (let k = 0; k < 5; ++k) {
    await page.mouse.wheel({ deltaY: 66 }); // three rows of 22 px
    await page.waitForFunction((want) => document.querySelector('#rows .row:not([hidden]) .descr').textContent === want,
      { timeout: 5000 }, 'row ' + (before + 3 * (k + 1)));
  }
  await page.mouse.wheel({ deltaY: -66 * 5 });
  await page.waitForFunction((want) => document.querySelector('#rows .row:not([hidden]) .descr').textContent === want,
    { timeout: 5000 }, 'row ' + before);
  // The scroll bar, moved to its end, shows the last rows.
  await page.$eval('#scroller', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#rows .row:not([hidden]) .descr')]
    .some((el) => el.textContent === 'row 399999'));
});

test('the first rows show before the whole tree is decoded, with the progress', async () => {
  const huge = fixture('huge');
  const page = await browser.newPage();
  // What the progress bar said while the rows were read.
  await page.evaluateOnNewDocument(() => {
    window.progressSeen = [];
    new MutationObserver((records) => {
      for (const r of records) {
        const p = r.target.closest && r.target.closest('#progress');
        if (p && !p.hidden) window.progressSeen.push(p.textContent.trim());
      }
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await page.goto('file://' + huge.html);
  await page.waitForSelector('body[data-ready="true"]');
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.some((t) => /^Reading rows: [\d,]+ of 400,002$/.test(t)), seen.join('|'));
  const marks = await page.evaluate(() => ['rj-first-rows', 'rj-idle'].map((m) => performance.getEntriesByName(m)[0].startTime));
  assert.ok(marks[0] < marks[1], marks.join(' < '));
  assert.equal(await page.evaluate(() => document.body.dataset.preview), 'true');
  assert.equal(await page.$eval('#progress', (el) => el.hidden), true);
  assert.equal(await textOf(page, '#totals'), '400,001 items, 0 errors, 0 warnings, status INFO');
});

test('problems come first: the list opens on them, with their paths, and selects them in the tree and the details pane', async () => {
  const page = await openPage(fixture('showcase').html);
  assert.equal(await page.$eval('#tab-problems', (el) => el.getAttribute('aria-selected')), 'true');
  assert.equal(await textOf(page, '#tab-problems'), 'Problems (3)');
  assert.deepEqual(await descrs(page, '#list-rows .lrow'), ['Row 1,207: currency missing, assumed USD',
    'Rule table R-17 not found: grading stopped for sizes 44 to 52', 'Seam allowance missing on piece 3 (back yoke)']);
  assert.deepEqual(await page.$$eval('#list-rows .lrow:not([hidden]) .lpath', (els) => els.map((el) => el.textContent)),
    ['Import customer orders › orders-apac.csv', 'Build pattern models › Shirt S-201 › Sizes 38 to 52',
      'Build pattern models › Trousers T-330']);
  // The minimum status thins the list as it thins the tree.
  await page.select('#min-status', '2');
  assert.deepEqual(await descrs(page, '#list-rows .lrow'), ['Rule table R-17 not found: grading stopped for sizes 44 to 52']);
  await page.select('#min-status', '0');
  await page.click('#collapse-all');
  await clickRow(page, '#list-rows .lrow', 'Rule table R-17 not found: grading stopped for sizes 44 to 52');
  assert.equal(await selected(page), 'Rule table R-17 not found: grading stopped for sizes 44 to 52');
  // The details pane: the whole text, wrapped, and everything known of the item.
  assert.equal(await textOf(page, '#details-text'), 'Rule table R-17 not found: grading stopped for sizes 44 to 52');
  const fields = await page.$$eval('#details-body > dl dt', (els) => els.map((el) => el.textContent));
  assert.deepEqual(fields, ['Index', 'Type', 'Status', 'Begin', 'End', 'Duration', 'Depth']);
  assert.match(await page.$eval('#details-body > dl', (el) => el.textContent), /TypeMESSAGEStatusFATALBegin\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}Z/);
  assert.equal(await textOf(page, '#details-path'), 'Night batch 2026-12-18\nACTIVITY: Build pattern models\n' +
    'MODEL: Shirt S-201\nSIZE: Sizes 38 to 52\nFATAL: Rule table R-17 not found: grading stopped for sizes 44 to 52');
  await page.click('#copy-path');
  await page.waitForFunction(() => document.getElementById('copied').textContent === 'Path copied');
  assert.equal(await page.$eval('#copied', (el) => el.dataset.text), await textOf(page, '#details-path'));
  await page.click('#expand-all');
  await page.setViewport({ width: 1400, height: 720 });
  await shot(page, 'readme');
  fs.copyFileSync(path.join(artifacts, 'readme.png'), path.join(artifacts, 'viewer-showcase.png'));

  // A run without problems opens on the tree alone.
  const clean = await openPage(fixture('many').html);
  assert.equal(await clean.$eval('#panel', (el) => el.classList.contains('open')), false);
  assert.equal(await textOf(clean, '#tab-problems'), 'Problems (0)');
});

test('counts past 16 bits, and a problems list of 70,000 that scrolls', async () => {
  const page = await openPage(fixture('errors').html);
  assert.equal(await textOf(page, '#totals'), '70,001 items, 70,000 errors, 0 warnings, status FATAL');
  assert.equal(await textOf(page, '#tab-problems'), 'Problems (70,000)');
  assert.deepEqual(await page.$$eval('#rows .row:not([hidden]) .counts', (els) => els.slice(0, 2).map((el) => el.textContent)),
    ['70,000', '70,000']);
  await page.$eval('#list', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(() => [...document.querySelectorAll('#list-rows .lrow:not([hidden]) .descr')]
    .some((el) => el.textContent === 'check 69999 failed'));
  await clickRow(page, '#list-rows .lrow', 'check 69999 failed');
  assert.equal(await selected(page), 'check 69999 failed');
});

test('the slowest items, longest first', async () => {
  const page = await openPage(fixture('showcase').html);
  await page.click('#tab-slowest');
  const listed = await page.$$eval('#list-rows .lrow:not([hidden])', (els) => els.map((el) =>
    [el.querySelector('.descr').textContent, el.querySelector('.dur').textContent]));
  const ns = (text) => { const [v, u] = text.split(' '); return Number(v) * { ns: 1, 'µs': 1e3, ms: 1e6, s: 1e9 }[u]; };
  assert.ok(listed.length >= 8, listed.join('|'));
  for (let k = 1; k < listed.length; ++k) assert.ok(ns(listed[k - 1][1]) >= ns(listed[k][1]), listed.join('|'));
  const at = (d) => listed.findIndex((r) => r[0] === d);
  assert.ok(at('orders-us.csv') >= 0 && at('orders-us.csv') < at('orders-eu.csv'));
  await clickRow(page, '#list-rows .lrow', 'orders-us.csv');
  assert.equal(await selected(page), 'orders-us.csv');
});

test('the timeline draws the tree over time, zooms, and a click selects the item', async () => {
  const page = await openPage(fixture('showcase').html);
  await page.click('#tab-timeline');
  const range = await textOf(page, '#timeline-range');
  const box = await (await page.$('#timeline-canvas')).boundingBox();
  const painted = await page.$eval('#timeline-canvas', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let k = 3; k < d.length; k += 4) if (d[k]) ++n;
    return n;
  });
  assert.ok(painted > 1000, 'painted ' + painted);
  await shot(page, 'viewer-timeline');
  // "Import customer orders" is the first activity: level 1, the left part.
  await page.mouse.click(box.x + box.width * 0.05, box.y + 18 * 1.5);
  assert.equal(await selected(page), 'Import customer orders');
  await page.mouse.move(box.x + box.width * 0.5, box.y + 10);
  await page.mouse.wheel({ deltaY: -400 });
  await page.waitForFunction((r) => document.getElementById('timeline-range').textContent !== r, {}, range);
  const span = (t) => /\((.+) shown\)/.exec(t)[1];
  assert.notEqual(span(await textOf(page, '#timeline-range')), span(range));
});

test('a link selects and reveals its item; selecting writes the link', async () => {
  const ex = fixture('showcase');
  const json = JSON.parse(rj(['json', ex.journal, '-o', '-']).toString());
  const needle = json.items.find((it) => it.description.startsWith('Seam allowance'));
  const page = await openPage(ex.html, '#item=' + needle.index);
  await page.waitForFunction(() => document.querySelector('#rows .row.sel'));
  assert.equal(await selected(page), needle.description);
  assert.equal(await textOf(page, '#details-body > dl dd'), String(needle.index));
  await clickRow(page, '#rows .row', 'orders-eu.csv');
  const eu = json.items.find((it) => it.description === 'orders-eu.csv');
  assert.equal(await page.evaluate(() => location.hash), '#item=' + eu.index);
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('copied').textContent === 'Link copied');
  assert.match(await page.$eval('#copied', (el) => el.dataset.text), new RegExp('^file://.*showcase\\.html#item=' + eu.index + '$'));
  // A changed link moves the selection.
  await page.evaluate((i) => { location.hash = '#item=' + i; }, needle.index);
  await page.waitForFunction((d) => document.querySelector('#rows .row.sel .descr')?.textContent === d, {}, needle.description);
  // A link into the OM version opens that view on its item.
  await showView(page, 'om');
  await clickRow(page, '#rows .row', 'Shirt S-201');
  const omLink = await page.evaluate(() => location.hash);
  assert.match(omLink, /^#om=\d+$/);
  const om = await openPage(ex.html, omLink);
  await om.waitForFunction(() => document.body.dataset.viewReady === 'om' && document.querySelector('#rows .row.sel'));
  assert.equal(await selected(om), 'Shirt S-201');
});

test('? lists the keys; dark mode and printing', async () => {
  const page = await openPage(fixture('showcase').html);
  await page.focus('#scroller');
  await page.keyboard.type('?');
  assert.equal(await page.$eval('#help', (el) => el.hidden), false);
  assert.ok((await page.$$('#help-keys tr')).length > 10);
  assert.match(await textOf(page, '#help'), /OM version: the merged object view/);
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#help', (el) => el.hidden), true);

  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  const bg = await page.$eval('body', (el) => getComputedStyle(el).backgroundColor);
  const [r, g, b] = bg.match(/\d+/g).map(Number);
  assert.ok(r + g + b < 150, bg);
  await shot(page, 'viewer-dark');
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);

  // Printing: the tree as folded, or the problems list, as plain lines.
  await page.click('#collapse-all');
  await page.emulateMediaType('print');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await textOf(page, '#print pre'), 'Night batch 2026-12-18\n    ACTIVITY: Import customer orders\n' +
    '    ACTIVITY: Build pattern models\n    ACTIVITY: Export cutting plans');
  assert.equal(await page.$eval('#tools', (el) => el.getClientRects().length), 0);
  await shot(page, 'viewer-print');
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  await page.emulateMediaType(null);
  await page.evaluate(() => { window.print = () => { window.dispatchEvent(new Event('beforeprint')); }; });
  await page.click('#print-problems');
  assert.match(await textOf(page, '#print h2'), /^Problems of Night batch/);
  assert.equal((await textOf(page, '#print pre')).split('\n').length, 3);
});

test('extreme times show as dates, never as NaN', async () => {
  const ex = fixture('example');
  const doc = JSON.parse(rj(['json', ex.journal, '-o', '-']).toString());
  doc.root.begin_ns = -1500;
  doc.journal.start_ns = -1500;
  const extremes = ['-9223372036854775808', '9223372036854775807', '-1', '0', '9223372036854775807', '-9223372036854775807', '1'];
  const text = JSON.stringify(doc).replace(/"begin_ns":-?\d+,"end_ns":-?\d+,"description"/g, (m) => {
    const v = extremes.shift() || '0';
    return `"begin_ns":${v},"end_ns":${v},"description"`;
  });
  const json = path.join(work, 'extreme.json'), journal = path.join(work, 'extreme.rjl');
  fs.writeFileSync(json, text);
  rj(['import', json, journal]);
  rj(['html', journal]);
  const page = await openPage(path.join(work, 'extreme.html'));
  assert.match(await textOf(page, '#span'), /^1969-12-31 23:59:59\.999998Z → /);
  const cells = await page.$$eval('#rows .row:not([hidden])', (els) => els.map((el) => el.querySelector('.when').textContent + el.querySelector('.dur').textContent));
  assert.equal(cells.length, 8);
  for (const c of cells) assert.doesNotMatch(c, /NaN|undefined|Infinity/);
});

test('extra attributes of items show in the details pane and as the columns the data names', async () => {
  // Attributes of any JSON value, injected into a page of a report without
  // fields, show as well.
  const ex = fixture('example');
  const page0 = fs.readFileSync(ex.html, 'utf8');
  const page1 = page0.replace('"columns":[]', '"columns":["machine"]')
    .replace(/("view":"report","rows":\d+,)/, '$1"attrs":[[2,{"machine":"press 4","pieces":12}]],');
  assert.notEqual(page1, page0);
  const file = path.join(work, 'attrs.html');
  fs.writeFileSync(file, page1);
  const page = await openPage(file);
  assert.deepEqual(await page.$$eval('#rows .row:not([hidden]) .attr', (els) => els.map((el) => el.textContent)),
    ['', '', 'press 4', '', '', '', '', '']);
  assert.equal(await page.$eval('#columns .attr', (el) => el.textContent), 'machine');
  await clickRow(page, '#rows .row', 'shirt.dat');
  assert.deepEqual(await page.$$eval('#details-fields > *', (els) => els.map((el) => el.textContent)),
    ['machine', 'press 4', 'pieces', '12']);
});

test('the fields of items show in the details pane, and those of objects as columns', async () => {
  const page = await openPage(fixture('fields').html);
  // Columns: the objects' keys in the order the tree first shows them, not a message's.
  assert.deepEqual(await page.$$eval('#columns .attr', (els) => els.map((el) => el.textContent)),
    ['points', 'host', 'ok']);
  const cells = (text) => page.$$eval('#rows .row:not([hidden])', (els, t) => {
    const row = els.find((el) => el.querySelector('.descr').textContent === t);
    return [...row.querySelectorAll('.attr')].map((el) => el.textContent);
  }, text);
  assert.deepEqual(await cells('shirt.dat'), ['3184', 'press <4>', 'true']);
  assert.deepEqual(await cells('trousers.dat'), ['12', '', '']);
  const details = () => page.$$eval('#details-fields > *', (els) => els.map((el) => el.textContent));
  await clickRow(page, '#rows .row', 'shirt.dat');
  assert.deepEqual(await details(), ['points', '3184', 'host', 'press <4>', 'ok', 'true']);
  await clickRow(page, '#rows .row', 'gap of 0.45 mm at point 17');
  assert.deepEqual(await details(),
    ['arg0', '0.452', 'arg1', '17', 'rj.format', 'gap of {:.2f} mm at point {}']);
});

test('search finds fields by key, by value or both, and marks them in the columns', async () => {
  const page = await openPage(fixture('fields').html);
  const cases = [
    ['points', '1 of 2', 'shirt.dat'],               // a key: both files
    ['press <4', '1 of 1', 'shirt.dat'],             // a text value, as it reads
    ['POINTS=12', '1 of 1', 'trousers.dat'],         // key and value, folded
    ['{:.2f}', '1 of 1', 'gap of 0.45 mm at point 17'], // a message's format string
    ['ok=true', '1 of 1', 'shirt.dat'],              // a boolean as JSON
  ];
  for (const [query, found, row] of cases) {
    await search(page, query);
    assert.equal(await textOf(page, '#search-count'), found, query);
    assert.equal(await selected(page), row, query);
  }
  await search(page, 'press');
  assert.deepEqual(await page.$$eval('#rows .row:not([hidden]) .attr mark', (els) => els.map((el) => el.textContent)),
    ['press']);
  await search(page, 'no such field');
  assert.equal(await textOf(page, '#search-count'), 'no match');
});

test('without a worker, or with one that fails to start, the page decodes and searches on its own thread', async () => {
  const ex = fixture('example');
  const refusals = [
    () => { window.Worker = function () { throw new Error('no workers here'); }; },
    () => {
      window.Worker = function () {
        setTimeout(() => this.onerror(new Event('error')), 50);
        this.postMessage = () => {};
        this.terminate = () => {};
      };
    },
  ];
  for (const refuse of refusals) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(refuse);
    await page.goto('file://' + ex.html);
    await page.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(await rows(page), ex.text(0));
    await search(page, 'rule');
    assert.equal(await selected(page), 'Rule table not found');
    await page.close();
  }
});

test('no page makes a request beyond its own document and its worker, and none reports an error', async () => {
  assert.ok(opened.length > 0);
  for (const { file, requests, errors } of opened) {
    assert.deepEqual(requests.filter((r) => !r.startsWith('blob:')).map((r) => r.replace(/#.*$/, '')), ['file://' + file], file);
    assert.deepEqual(errors, [], file);
  }
});
