#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// eck.html in headless Chromium against eck-lint on the same files, in one
// run: the check of every file (the page's All files view against
// eck-lint -j1), the opening of a folder of them, and the memory of the
// browser with many files open. Each goal is printed as met or NOT MET.
//   page_bench.js ECK_HTML ECK_LINT DIR [MANY_DIR]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const puppeteer = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));

const [html, lint, dir, many] = process.argv.slice(2);
const rounds = Number(process.env.ROUNDS || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const goal = (text, value, bound, unit) =>
  console.log(`  ${(text + ` (goal: at most ${bound}${unit})`).padEnd(64)} ${value.toFixed(2).padStart(9)}${unit}  ${value <= bound ? 'met' : 'NOT MET'}`);

function chromium() {
  for (const d of (process.env.PATH || '').split(':'))
    for (const n of ['chromium', 'chromium-browser']) if (fs.existsSync(path.join(d, n))) return path.join(d, n);
  throw new Error('no chromium on PATH');
}

// The memory of the browser and all its processes, in MB: the sum of their
// proportional set sizes, which count a page shared by several processes
// once between them.
function browserMemory(pid) {
  const out = execFileSync('ps', ['-e', '-o', 'pid=,ppid=']).toString().trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number));
  const kids = new Map();
  for (const [p, pp] of out) kids.set(pp, [...(kids.get(pp) || []), p]);
  let total = 0;
  const walk = (p) => {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch (_) { /* gone */ }
    for (const k of kids.get(p) || []) walk(k);
  };
  walk(pid);
  return total / 1024;
}

async function openFolder(browser, folder) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(html).href);
  await page.waitForSelector('body[data-ready=true]');
  await (await page.$('#pick-folder')).uploadFile(folder);
  await page.waitForFunction(() => window.eckPage.status().running && window.eckPage.timings().load !== undefined, { timeout: 600000 });
  return page;
}

async function checkAll(page) {
  await page.click('#show-all');
  await page.evaluate(() => { document.getElementById('lint-summary').textContent = ''; });
  await page.click('#lint-run');
  await page.waitForFunction(() => document.getElementById('lint-summary').textContent !== '', { timeout: 600000 });
  return page.evaluate(() => window.eckPage.timings().lint);
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'eck-page-bench-'));
  // gc() in the page lets the memory be measured once what is let go is
  // taken back.
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--js-flags=--expose-gc', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true, userDataDir: profile });
  browser.profile = profile;
  return browser;
}

(async () => {
  let browser = await launch();
  try {
    const files = fs.readdirSync(dir).filter((n) => /\.eds$/.test(n)).length;
    const native = [], page = [], load = [];
    let last = null;
    for (let r = 0; r < rounds; r++) {
      const t0 = process.hrtime.bigint();
      execFileSync(lint, ['--quiet', '--no-log', '-j1', '.'], { cwd: dir, stdio: 'ignore' });
      native.push(Number(process.hrtime.bigint() - t0) / 1e6);
      const p = await openFolder(browser, dir);
      load.push(await p.evaluate(() => window.eckPage.timings().load));
      last = await checkAll(p);
      page.push(last.refresh + last.check + last.list);
      await p.close();
    }
    console.log(`page_bench: ${files} files, ${rounds} rounds (medians)`);
    console.log(`  eck-lint -j1 ${median(native).toFixed(0)} ms; the page's check ${median(page).toFixed(0)} ms ` +
      `(the last: the check ${last.check.toFixed(0)} ms, its listing ${last.list.toFixed(0)} ms); opening ${median(load).toFixed(0)} ms`);
    goal(`the page's check of ${files} files against eck-lint -j1`, median(page) / median(native), 2, '×');
    goal(`opening ${files} files`, median(load) / 1000, 1, ' s');
    if (many) {
      // A browser of its own, with the page open and nothing picked, then
      // with the files opened and checked.
      await browser.close();
      fs.rmSync(browser.profile, { recursive: true, force: true });
      browser = await launch();
      const blank = await browser.newPage();
      await blank.goto(pathToFileURL(html).href);
      await blank.waitForSelector('body[data-ready=true]');
      await blank.evaluate(() => window.gc());
      const before = browserMemory(browser.process().pid);
      await blank.close();
      const p = await openFolder(browser, many);
      const t = await checkAll(p);
      await p.evaluate(() => window.gc());
      const after = browserMemory(browser.process().pid);
      const n = fs.readdirSync(many).filter((x) => /\.eds$/.test(x)).length;
      console.log(`  ${n} files: opened in ${(await p.evaluate(() => window.eckPage.timings().load)).toFixed(0)} ms, ` +
        `checked in ${(t.check + t.list).toFixed(0)} ms; the browser's memory ${before.toFixed(0)} MB before, ${after.toFixed(0)} MB after`);
      goal(`the memory ${n} files opened and checked add to the browser's`, after - before, 300, ' MB');
      await p.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(browser.profile, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
