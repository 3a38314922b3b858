// Starts the system's headless Chromium through puppeteer-core, and opens
// viewer pages in it while recording every request they make.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const modules = process.env.RJ_NODE_MODULES;
if (!modules) throw new Error('RJ_NODE_MODULES names the folder that holds puppeteer-core');
const puppeteer = require(path.join(modules, 'puppeteer-core'));

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rj-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.RJ_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, defaultViewport: { width: 1280, height: 1000 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens `file` in a new page; `requests` collects the URL of every request
// the page makes, the document's own included, as the network layer sees it.
async function open(browser, file) {
  const page = await browser.newPage();
  const requests = [];
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  cdp.on('Network.requestWillBeSent', (e) => requests.push(e.request.url));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto('file://' + file, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  return { page, requests, errors, cdp };
}

module.exports = { launch, open };
