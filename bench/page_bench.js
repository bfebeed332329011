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
const memoryRounds = Number(process.env.MEMORY_ROUNDS || 3);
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

// Where the memory of the browser's processes is, in MB, as the browser's
// own accounting of its allocators tells it (one detailed dump): the
// script heap, the document's objects (elements, their layout), the C
// library's heap, the buffers of scripts (the files' bytes) and the rest
// of the buffers; and the memories of the page's WebAssembly modules, as
// the page tells them.
async function memoryParts(browser, page) {
  const cdp = await browser.target().createCDPSession();
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['disabled-by-default-memory-infra'],
    memoryDumpConfig: { triggers: [] } }, transferMode: 'ReportEvents' });
  await cdp.send('Tracing.requestMemoryDump', { deterministic: true, levelOfDetail: 'detailed' });
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const names = { v8: 'script heap', blink_gc: 'document', malloc: 'C heap', 'partition_alloc/partitions/array_buffer': 'script buffers',
    'partition_alloc/partitions/buffer': 'other buffers' };
  const parts = {};
  for (const e of events) {
    const allocators = e.ph === 'v' && e.args && e.args.dumps && e.args.dumps.allocators;
    if (!allocators) continue;
    for (const [name, part] of Object.entries(names)) {
      const size = allocators[name] && allocators[name].attrs && allocators[name].attrs.size;
      if (size) parts[part] = (parts[part] || 0) + parseInt(size.value, 16) / 1048576;
    }
  }
  parts['modules'] = await page.evaluate(() => window.eckPage.memory()) / 1048576;
  return parts;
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
    const native = [], page = [], load = [], again = [];
    let last = null, vector = false;
    for (let r = 0; r < rounds; r++) {
      const t0 = process.hrtime.bigint();
      execFileSync(lint, ['--quiet', '--no-log', '-j1', '.'], { cwd: dir, stdio: 'ignore' });
      native.push(Number(process.hrtime.bigint() - t0) / 1e6);
      const p = await openFolder(browser, dir);
      load.push(await p.evaluate(() => window.eckPage.timings().load));
      vector = await p.evaluate(() => window.eckPage.status().vector);
      last = await checkAll(p);
      page.push(last.refresh + last.check + last.list);
      // The same files checked again, none of them changed.
      again.push((await checkAll(p)).check);
      await p.close();
    }
    console.log(`page_bench: ${files} files, ${rounds} rounds (medians); the check built ${vector ? 'with' : 'without'} vector instructions`);
    console.log(`  eck-lint -j1 ${median(native).toFixed(0)} ms; the page's check ${median(page).toFixed(0)} ms ` +
      `(the last: the check ${last.check.toFixed(0)} ms, its listing ${last.list.toFixed(0)} ms); ` +
      `the check again, no file changed, ${median(again).toFixed(0)} ms; opening ${median(load).toFixed(0)} ms`);
    goal(`the page's check of ${files} files against eck-lint -j1`, median(page) / median(native), 2, '×');
    goal(`opening ${files} files`, median(load) / 1000, 1, ' s');
    if (many) {
      // A browser of its own for each round, with the page open and
      // nothing picked, then with the files opened and checked, in the
      // same page; the memory of each state is taken once what was let go
      // is taken back and the browser has settled.
      await browser.close();
      fs.rmSync(browser.profile, { recursive: true, force: true });
      const n = fs.readdirSync(many).filter((x) => /\.eds$/.test(x)).length;
      const added = [];
      let parts = null, opened = 0, checked = 0;
      for (let r = 0; r < memoryRounds; r++) {
        browser = await launch();
        const p = await browser.newPage();
        await p.goto(pathToFileURL(html).href);
        await p.waitForSelector('body[data-ready=true]');
        const settled = async () => {
          await p.evaluate(() => window.gc());
          await new Promise((resolve) => setTimeout(resolve, 1000));
          await p.evaluate(() => window.gc());
        };
        await settled();
        const before = browserMemory(browser.process().pid);
        const partsBefore = await memoryParts(browser, p);
        await (await p.$('#pick-folder')).uploadFile(many);
        await p.waitForFunction(() => window.eckPage.status().running && window.eckPage.timings().load !== undefined, { timeout: 600000 });
        opened = await p.evaluate(() => window.eckPage.timings().load);
        const t = await checkAll(p);
        checked = t.check + t.list;
        await settled();
        added.push(browserMemory(browser.process().pid) - before);
        const partsAfter = await memoryParts(browser, p);
        parts = Object.fromEntries(Object.keys(partsAfter).map((k) => [k, partsAfter[k] - (partsBefore[k] || 0)]));
        await browser.close();
        fs.rmSync(browser.profile, { recursive: true, force: true });
      }
      browser = await launch();
      console.log(`  ${n} files: opened in ${opened.toFixed(0)} ms, checked in ${checked.toFixed(0)} ms (the last round); ` +
        `the browser's memory grew by ${added.map((x) => x.toFixed(0)).join(', ')} MB`);
      console.log('    of which (the last round, MB): ' + Object.entries(parts).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', '));
      goal(`the memory ${n} files opened and checked add to the browser's`, median(added), 300, ' MB');
    }
  } finally {
    await browser.close();
    fs.rmSync(browser.profile, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
