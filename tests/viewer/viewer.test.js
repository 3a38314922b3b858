// The viewer in a real browser: what it shows against the text form, its
// controls, and that it never reaches the network.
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
    html: path.join(work, kind + '.html'),
    text: (min) => lines(['--min', minNames[min]]),
    omText: () => lines(['--om']),
  };
}

async function openPage(file) {
  const opening = await open(browser, file);
  opened.push({ file, ...opening });
  return opening.page;
}

// The rows on screen (laid out, whatever their attributes say), top to
// bottom, each as the text form would print it.
function rows(page) {
  return page.$$eval('#rows .row', (els) =>
    els.filter((el) => el.getClientRects().length > 0).sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top)).map((el) => {
      const part = (cls) => el.querySelector('.' + cls).textContent;
      const level = Number(el.getAttribute('aria-level'));
      const saved = part('saved');
      return ' '.repeat(4 * (level - 1)) + part('prefix') + part('descr') + ' ' + (saved ? saved + ' ' : '');
    }));
}
const rowIndex = async (page, text) => (await rows(page)).findIndex((r) => r.trim() === text);
const selected = (page) => page.$eval('#rows .row.sel .descr', (el) => el.textContent);
async function clickToggle(page, text) {
  const handles = await page.$$('#rows .row:not([hidden])');
  for (const h of handles) {
    if ((await h.$eval('.descr', (el) => el.textContent)) === text) return (await h.$('.tog')).click();
  }
  throw new Error('no row ' + text);
}

test('the worked example shows the text form rows in order, for every minimum status', async () => {
  const ex = fixture('example');
  const page = await openPage(ex.html);
  assert.deepEqual(await rows(page), ex.text(0));
  assert.equal(ex.text(0).length, 8);
  await page.screenshot({ path: path.join(artifacts, 'viewer-example.png') });
  for (const min of [1, 2, 0]) {
    await page.select('#min-status', String(min));
    assert.deepEqual(await rows(page), ex.text(min), 'minimum status ' + min);
  }
  await page.select('#min-status', '1');
  await page.screenshot({ path: path.join(artifacts, 'viewer-example-warning.png') });
});

test('the header shows the totals, the time span and where the report came from', async () => {
  const page = await openPage(fixture('example').html);
  const totals = await page.$eval('#totals', (el) => el.textContent);
  assert.equal(totals, '7 items, 1 errors, 1 warnings, status FATAL');
  assert.match(await page.$eval('#span', (el) => el.textContent), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} → \d\d:\d\d:\d\d\.\d{6} \(.+\)$/);
  assert.equal(await page.$eval('#ending', (el) => el.textContent), 'journal ended cleanly');
  assert.equal(await page.$eval('#ending', (el) => el.title), 'example.rjl');
  assert.equal(await page.title(), 'Night batch');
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

test('the OM version is the second view', async () => {
  const ex = fixture('example');
  const page = await openPage(ex.html);
  await page.click('#view-om');
  assert.deepEqual(await rows(page), ex.omText());
  await page.screenshot({ path: path.join(artifacts, 'viewer-example-om.png') });
  await page.click('#view-report');
  assert.deepEqual(await rows(page), ex.text(0));
});

test('search finds a deep item, expands its path, highlights it and steps between matches', async () => {
  const deep = fixture('deep');
  const page = await openPage(deep.html);
  await page.click('#collapse-all');
  await page.type('#search', 'NEEDLE');
  assert.equal(await page.$eval('#search-count', (el) => el.textContent), '1 of 1');
  assert.equal(await selected(page), 'needle at the bottom');
  assert.equal(await page.$eval('#rows .row.sel mark', (el) => el.textContent), 'needle');
  assert.equal(await page.$eval('#rows .row.sel', (el) => el.getAttribute('aria-level')), '302');
  // Its whole path is open: every level row in the page is expanded.
  const levels = await page.$$eval('#rows .row:not([hidden])', (els) => els
    .filter((el) => el.querySelector('.descr').textContent.startsWith('level '))
    .map((el) => el.getAttribute('aria-expanded')));
  assert.ok(levels.length > 0 && levels.every((e) => e === 'true'));

  await page.click('#search', { clickCount: 3 });
  await page.type('#search', 'sibling 4');
  // "sibling 4" and "sibling 40" to "sibling 49".
  assert.equal(await page.$eval('#search-count', (el) => el.textContent), '1 of 11');
  assert.equal(await selected(page), 'sibling 4');
  await page.keyboard.press('Enter');
  assert.equal(await selected(page), 'sibling 40');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Shift');
  assert.equal(await selected(page), 'sibling 49');
  assert.equal(await page.$eval('#search-count', (el) => el.textContent), '11 of 11');
});

test('descriptions are shown as text, never run as markup or script', async () => {
  const deep = fixture('deep');
  const page = await openPage(deep.html);
  const shown = await rows(page);
  // The text form file holds the Latin-1 byte as it is, which reads back as U+FFFD.
  const expected = deep.text(0);
  assert.ok(shown.length > 5 && shown.length < expected.length);
  shown.forEach((r, k) => assert.equal(r, expected[k].includes('\ufffd') ? r : expected[k]));
  assert.equal(await page.title(), 'Hostile <b>batch</b> & co');
  assert.equal(await page.$eval('#title', (el) => el.textContent), 'Hostile <b>batch</b> & co');
  assert.equal(await page.$$eval('#title *, #rows .descr *:not(mark), img, iframe, object, embed', (els) => els.length), 0);
  // The page's own script and its metadata; the data blocks are gone once decoded.
  assert.equal(await page.$$eval('script', (els) => els.length), 2);
  assert.ok(shown.some((r) => r.includes('café')), 'a Latin-1 byte is read as its character');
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

test('no page makes a request beyond its own document, and none reports an error', async () => {
  assert.ok(opened.length > 0);
  for (const { file, requests, errors } of opened) {
    assert.deepEqual(requests, ['file://' + file], file);
    assert.deepEqual(errors, [], file);
  }
});
