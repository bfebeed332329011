#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// eck.html in headless Chromium, opened from its file URL with a folder of
// the bundled examples given to it:
//  - the menu, the prompts, the verdict rows and the closing choice, cell
//    for cell, against this host's run of the same keys (linux_screens),
//    both as the cell words drawn and as the text the grid shows;
//  - the log offered for download equal byte for byte to eck-lint's, and,
//    through a folder handle of the page's own, written beside the data
//    files and a file changed in the folder read afresh by the next cycle;
//  - the editor step: a character with no Shift-JIS form writes nothing and
//    is named, a mended file checks without errors and differs from the old
//    one in the mended line only;
//  - the view of every file: the listing and the saved reports against
//    eck-lint's, with the check built with vector instructions and without;
//    a thousand files drawn as they come into view;
//  - the processor time of a page that waits for a key;
//  - every byte of a file kept through the editor, what the page wrote read
//    only kept across picks until downloaded, and leaving asking first;
//  - a 200,000-line drill in the editor, more than 15 files, an empty
//    folder;
//  - keyboard use, axe-core on every view and the accessibility tree, a
//    phone's sizes, touches and the choices offered to a finger, copying a
//    selection;
//  - dropped folders and files, synthetic and through the browser's own
//    drag and drop, and the folder kept for the next visit;
//  - pictures of the check screen on a laptop and on a phone, written to
//    ECK_SCREENSHOT and ECK_PHONE_SCREENSHOT (the build directory's; the
//    README's are made again on demand by ./dev screenshots).
// Environment: ECK_HTML, ECK_SOURCE_DIR; LINUX_SCREENS and ECK_LINT for the
// cases that compare with them. A case's name, or part of it, as the one
// argument runs only the cases it names.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const puppeteer = require(path.join(__dirname, 'node_modules', 'puppeteer-core'));

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(name + ' must name ' + name.toLowerCase().replace('_', ' '));
  return v;
};
const HTML = env('ECK_HTML');
const LINUX_SCREENS = () => env('LINUX_SCREENS');
const ECK_LINT = () => env('ECK_LINT');
const SOURCE = env('ECK_SOURCE_DIR');
const COVERED = 2 ** 31, WIDE = 1 << 29, CODE = 0x1FFFFF;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'eck-page-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

// A fresh copy of the bundled examples.
let copies = 0;
function examples(dir = path.join(scratch, 'examples' + ++copies)) {
  fs.mkdirSync(dir, { recursive: true });
  for (const name of fs.readdirSync(path.join(SOURCE, 'examples'))) {
    if (/\.(eds|sys)$/i.test(name)) fs.copyFileSync(path.join(SOURCE, 'examples', name), path.join(dir, name));
  }
  return dir;
}

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH');
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  // The sandbox cannot start for root; for anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), args, headless: true, userDataDir: profile });
}

// The page, opened from its file URL; every request it makes besides its
// own file is refused and kept, to be found out afterwards.
// How long a test waits for the page to come to what it waits for: long
// enough for a machine busy with much else, so that only a page that hangs
// fails for the time it takes.
const PATIENCE = 60000;

async function openPage(browser, before) {
  const page = await browser.newPage();
  page.setDefaultTimeout(PATIENCE);
  if (before) await page.evaluateOnNewDocument(before);
  await page.setViewport({ width: 1280, height: 860 });
  const requests = [];
  const errors = [];
  page.on('request', (r) => { if (!r.url().startsWith('data:') && r.url() !== pageURL) requests.push(r.url()); });
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(pageURL);
  await page.waitForSelector('body[data-ready=true]');
  return { page, requests, errors };
}
const pageURL = pathToFileURL(HTML).href;

// Gives the page another size and waits until it has laid itself out for
// it: the page fits its screen, header and choices to the window in its
// own resize handlers, which run a moment after the size changed, and a
// page measured before them shows the old size's layout. A change to or
// from a phone's touch screen loads the page again, at its new size.
async function resize(page, viewport) {
  const ms = PATIENCE;
  await page.evaluate(() => {
    window.eckTestResized = new Promise((resolve) => window.addEventListener('resize', resolve, { once: true }));
  });
  await page.setViewport(viewport);
  const laidOut = await page.evaluate((ms) => !window.eckTestResized ? 'loaded' : Promise.race([
    window.eckTestResized.then(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve('resized'), 0)))),
    new Promise((resolve) => setTimeout(() => resolve(''), ms))]), ms);
  if (!laidOut) throw new Error(`the page was not resized to ${viewport.width}×${viewport.height} within ${ms} ms`);
  if (laidOut === 'loaded') await page.waitForSelector('body[data-ready=true]');
}

const status = (page) => page.evaluate(() => window.eckPage.status());

// Waits for a condition, checked every 20 ms; false if it has not come
// within ms.
async function eventually(check, ms = PATIENCE) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 20));
  }
  return true;
}

async function until(page, test, what, ms = PATIENCE) {
  let s;
  if (!(await eventually(async () => test(s = await status(page)), ms)))
    throw new Error('the page did not come to ' + what + ': ' + JSON.stringify(s));
  return s;
}
// The run waits for a key, or for the editor, or has ended.
const waiting = (page, ms) => until(page, (s) => s.waiting || s.editing || !s.running, 'wait for the user', ms);

// What the grid shows, row by row: each cell's text and its place.
const gridText = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#screen .row'), (row) => Array.from(row.children, (s) => s.textContent).join('')));

// The text the grid must show for a screen's cell words.
function textOf(words) {
  const rows = [];
  for (let r = 0; r < 25; r++) {
    let t = '';
    for (let c = 0; c < 80; c++) {
      const w = words[r * 80 + c];
      if ((w & COVERED) !== 0 && (w & WIDE) === 0 && c > 0) continue;
      t += String.fromCodePoint(w & CODE || 0x20);
    }
    rows.push(t);
  }
  return rows;
}

// Presses the keys one at a time, each once the run waits, and keeps what
// the page showed as each was taken.
async function pressKeys(page, keys) {
  const seen = [];
  for (const key of keys) {
    await waiting(page);
    seen.push({ words: await page.evaluate(() => window.eckPage.words()), text: await gridText(page) });
    await page.keyboard.press(key);
  }
  return seen;
}

async function giveFolder(page, dir) {
  const runs = (await status(page)).runs;
  const input = await page.$('#pick-folder');
  await input.uploadFile(dir);
  await until(page, (s) => s.running && s.runs > runs, 'start the run');
}

// The folder given as a folder handle of the page's own with the calls the
// page makes of one (headless Chromium offers no folder picker to a test);
// window.testFolder holds its files' bytes by name.
async function giveHandle(page, dir) {
  const files = {};
  for (const name of fs.readdirSync(dir)) files[name] = Array.from(fs.readFileSync(path.join(dir, name)));
  const runs = (await status(page)).runs;
  await page.evaluate((files) => {
    const store = new Map(Object.entries(files).map(([k, v]) => [k, new Uint8Array(v)]));
    window.testFolder = store;
    const fileHandle = (name) => ({
      kind: 'file', name,
      getFile: async () => new File([store.get(name)], name),
      createWritable: async () => {
        const parts = [];
        return { write: async (b) => { parts.push(new Uint8Array(b)); },
          close: async () => { store.set(name, new Uint8Array(await new Blob(parts).arrayBuffer())); } };
      },
    });
    const dir = {
      kind: 'directory', name: 'examples',
      async *entries() { for (const name of [...store.keys()]) yield [name, fileHandle(name)]; },
      async getFileHandle(name, opts) {
        if (!store.has(name)) {
          if (!(opts && opts.create)) throw new DOMException('no such file', 'NotFoundError');
          store.set(name, new Uint8Array());
        }
        return fileHandle(name);
      },
    };
    window.eckPage.openDirectoryHandle(dir);
  }, files);
  await until(page, (s) => s.running && s.runs > runs, 'start the run');
}

// A file of the folder given by giveHandle written anew (bytes) or removed
// (null), on disk and in the page's handle alike, behind the page's back.
async function changeFile(page, dir, name, bytes) {
  if (bytes) fs.writeFileSync(path.join(dir, name), bytes);
  else fs.rmSync(path.join(dir, name));
  await page.evaluate((name, bytes) => {
    if (bytes) window.testFolder.set(name, new Uint8Array(bytes));
    else window.testFolder.delete(name);
  }, name, bytes && Array.from(bytes));
}

function linuxRun(dir, keys) {
  return JSON.parse(execFileSync(LINUX_SCREENS(), [dir, ...keys], { maxBuffer: 64 << 20 }).toString());
}

function lint(dir, ...args) {
  try {
    return execFileSync(ECK_LINT(), args, { cwd: dir, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    if (e.status === 1) return e.stdout;  // some file has errors
    throw e;
  }
}

// The check of every file, run from its view, once its summary is shown.
async function checkEveryFile(page) {
  await page.click('#show-all');
  await page.$eval('#lint-summary', (e) => { e.textContent = ''; });
  await page.click('#lint-run');
  await page.waitForFunction(() => document.getElementById('lint-summary').textContent !== '');
}

// The view of every file as drawn, each file's heading and rows; and as
// eck-lint's JSON report of the folder (DIR) says it must be.
const listedFiles = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#lint-list h3'), (h) => ({
  path: h.textContent,
  rows: Array.from(h.nextElementSibling.querySelectorAll('tr'), (tr) => Array.from(tr.children, (td) => td.textContent)),
})));
const lintedFiles = (dir) => JSON.parse(lint(dir, '--no-log', '--format=json', '.').toString()).files.map((f) => ({
  path: f.path + (f.readable ? '' : ' (not readable)'),
  rows: [...f.findings.map((x) => [x.line === null ? '' : String(x.line), x.code, x.text]), ...f.messages.map((m) => [m])],
}));

// The page's SARIF log of the folder: eck-lint's but for the working
// directory, which a page has none of.
function pageSarif(dir) {
  const sarif = lint(dir, '--no-log', '--format=sarif', '.').toString();
  const without = sarif.replace(/^ {2}"originalUriBaseIds": .*\n/m, '').replace(/, "workingDirectory": \{"uri": "[^"]*"\}/, '');
  assert.notEqual(without, sarif);
  return without;
}

async function downloadsTo(page) {
  const dir = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  return dir;
}

async function downloaded(dir, name) {
  const file = path.join(dir, name);
  await eventually(() => fs.existsSync(file));
  return fs.readFileSync(file);
}


// axe-core's findings against WCAG 2.1 A and AA in the page as it stands,
// none expected.
const axeSource = () => fs.readFileSync(path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
async function axeClean(page, view) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource() });
  const result = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } }));
  const found = result.violations.map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(found, [], 'in the ' + view + ': ' + JSON.stringify(result.violations.map((v) => [v.id, v.nodes.slice(0, 2).map((n) => n.failureSummary)])));
}

// Enter at every wait until the editor opens (the first choice after a
// check with errors starts it).
async function toEditor(page, ms = PATIENCE) {
  const end = Date.now() + ms;
  for (;;) {
    const s = await waiting(page, ms);
    if (s.editing) return;
    if (!s.running || Date.now() > end) throw new Error('the editor did not open; the screen:\n' + (await gridText(page)).join('\n'));
    await page.keyboard.press('Enter');
    await new Promise((r) => setTimeout(r, 10));
  }
}

// The menu lists the examples by name; genkai.eds, the fourth, has errors
// on many lines and ends its check early.
const TO_GENKAI = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'];
// Its two prompts, the closing choice, where ESC takes the end, and the
// last key of the run.
const GENKAI_RUN = [...TO_GENKAI, 'Enter', 'Enter', 'Escape', 'Enter'];

const tests = {
  async 'screens, log download and idle processor time'(browser) {
    const dir = examples();
    const linux = linuxRun(examples(), GENKAI_RUN);
    assert.equal(linux.dry, false);
    assert.equal(linux.keys_used, GENKAI_RUN.length);
    const { page, requests, errors } = await openPage(browser);
    const downloads = await downloadsTo(page);
    await giveFolder(page, dir);

    await waiting(page);
    // A page that waits for a key uses (next to) no processor time: a run
    // that polled for keys would keep a processor busy the whole time.
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await task();
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, 3000));
    const busy = (await task()) - before;
    const share = busy / ((Date.now() - t0) / 1000);
    console.log(`idle page: ${(busy * 1000).toFixed(1)} ms of processor time in 3 s (${(share * 100).toFixed(2)} %)`);
    assert.ok(share < 0.05, 'a waiting page keeps the processor busy');

    const seen = await pressKeys(page, GENKAI_RUN);
    await until(page, (s) => !s.running, 'end the run');
    assert.equal(seen.length, linux.screens.length);
    for (let i = 0; i < seen.length; i++) {
      for (let cell = 0; cell < 2000; cell++) {
        if (seen[i].words[cell] !== linux.screens[i][cell]) {
          assert.fail(`before key ${i + 1} (${GENKAI_RUN[i]}) cell ${cell % 80 + 1},${Math.floor(cell / 80) + 1}: ` +
            `page ${seen[i].words[cell].toString(16)}, terminal host ${linux.screens[i][cell].toString(16)}`);
        }
      }
      assert.deepEqual(seen[i].text, textOf(linux.screens[i]), `the grid's text before key ${i + 1}`);
    }
    // The menu, a prompt, the verdict and the closing choice are among them.
    const all = seen.map((s) => s.text.join('\n'));
    for (const t of ['チェックするデータを選びなさい', '何かキーを押して下さい', 'データを修正して下さい', 'エディターを起動', 'システム の 終了'])
      assert.ok(all.some((s) => s.includes(t)), 'no screen shows ' + t);

    // The folder was given read only: the log is offered for download.
    lint(dir, 'genkai.eds');
    await page.evaluate(() => {
      const a = Array.from(document.querySelectorAll('#download-list a')).find((x) => x.textContent === 'genkai.log');
      a.click();
    });
    const log = await downloaded(downloads, 'genkai.log');
    assert.deepEqual(log, fs.readFileSync(path.join(dir, 'genkai.log')));
    assert.deepEqual(requests, [], 'the page asked for something besides itself');
    assert.deepEqual(errors, []);

    await page.close();
  },

  async 'pictures of the check screen on a laptop and on a phone'(browser) {
    // A folder named as the README's readers know it.
    const dir = examples(path.join(scratch, 'pictures', 'examples'));
    // The check of genkai.eds at its findings, in a page of the screen's size.
    const laptop = await openPage(browser);
    await resize(laptop.page, { width: 960, height: 660 });
    await giveFolder(laptop.page, dir);
    await pressKeys(laptop.page, [...TO_GENKAI, 'Enter', 'Enter']);
    await waiting(laptop.page);
    assert.match((await gridText(laptop.page)).join('\n'), /データを修正して下さい/);
    await (await laptop.page.$('#screen')).screenshot({ path: env('ECK_SCREENSHOT') });
    // The menu on a phone held upright, its choices offered to a finger.
    const phone = await openPage(browser, () => { delete window.showDirectoryPicker; });
    await resize(phone.page, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await giveFolder(phone.page, dir);
    await waiting(phone.page);
    assert.ok(await phone.page.$eval('#choices', (c) => c.childElementCount > 0), 'no choices offered');
    await phone.page.screenshot({ path: env('ECK_PHONE_SCREENSHOT') });
    for (const file of [env('ECK_SCREENSHOT'), env('ECK_PHONE_SCREENSHOT')]) assert.ok(fs.statSync(file).size > 10000, file);
    assert.deepEqual([...laptop.errors, ...phone.errors], []);
    await laptop.page.close();
    await phone.page.close();
  },

  async 'taps take a choice and answer a prompt'(browser) {
    const { page, errors } = await openPage(browser);
    await giveFolder(page, examples());
    await waiting(page);
    const rowOf = async (text) => 1 + (await gridText(page)).findIndex((r) => r.includes(text));
    const tap = async (row) => { await page.click(`#screen .row[data-row="${row}"]`); };
    // A tap on a row of the list walks the marker there and takes it.
    await tap(await rowOf('kazu.eds'));
    await until(page, (s) => s.waiting, 'check kazu.eds');
    await waiting(page);
    assert.ok((await gridText(page)).join('').includes('色の英単語'), 'the tap did not check kazu.eds');
    // A tap anywhere answers a prompt.
    const before = (await gridText(page)).join('\n');
    await tap(1);
    await eventually(async () => (await gridText(page)).join('\n') !== before);
    assert.notEqual((await gridText(page)).join('\n'), before, 'the tap did not answer the prompt');
    // At the closing choice a tap on the end takes it, past the marked first line.
    for (let i = 0; i < 10; i++) {
      await waiting(page);
      if ((await gridText(page)).join('').includes('システム の 終了')) break;
      await tap(1);
    }
    await waiting(page);
    await tap(await rowOf('システム の 終了'));
    await waiting(page);
    await tap(1);  // the last key of the run
    await until(page, (s) => !s.running, 'end the run');
    assert.equal((await status(page)).editing, false);
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'Ctrl-C in a choice ends the run'(browser) {
    const { page, errors } = await openPage(browser);
    await giveFolder(page, examples());
    await waiting(page);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await until(page, (s) => !s.running, 'end the run');
    assert.match(await page.$eval('#messages', (e) => e.textContent), /ended with Ctrl-C/);
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'the folder handle: log written beside the data files, files read afresh'(browser) {
    const dir = examples();
    const { page, errors } = await openPage(browser);
    await giveHandle(page, dir);
    // The check of kazu.eds, with a line taken out of it in the folder
    // after the page has read the folder: the check sees the file as it is.
    const kazu = fs.readFileSync(path.join(dir, 'kazu.eds'));
    await changeFile(page, dir, 'kazu.eds', kazu.subarray(0, kazu.lastIndexOf(0x0a, kazu.length - 2) + 1));
    await pressKeys(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
    for (let i = 0; i < 10; i++) {
      await waiting(page);
      if ((await gridText(page)).join('').includes('システム の 終了')) break;
      await pressKeys(page, ['Enter']);
    }
    lint(dir, 'kazu.eds');
    const log = await page.evaluate(() => Array.from(window.testFolder.get('kazu.log') || []));
    assert.deepEqual(Buffer.from(log), fs.readFileSync(path.join(dir, 'kazu.log')));
    assert.equal(await page.evaluate(() => document.querySelectorAll('#download-list a').length), 0,
      'a folder the page writes to offers no downloads');
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'the view of every file follows the folder: a file changed, one added, one removed'(browser) {
    const dir = examples();
    const { page, errors } = await openPage(browser);
    const downloads = await downloadsTo(page);
    await giveHandle(page, dir);
    await checkEveryFile(page);
    assert.deepEqual(await listedFiles(page), lintedFiles(dir));
    // Behind the page's back komento.eds, with findings, becomes a copy of
    // kazu.eds, genkai.eds goes and shin.eds comes: the next check lists
    // the folder as it is now.
    await changeFile(page, dir, 'komento.eds', fs.readFileSync(path.join(dir, 'kazu.eds')));
    await changeFile(page, dir, 'genkai.eds', null);
    await changeFile(page, dir, 'shin.eds', fs.readFileSync(path.join(SOURCE, 'examples', 'genkai.eds')));
    await checkEveryFile(page);
    const now = lintedFiles(dir);
    assert.ok(now.some((f) => f.path === 'shin.eds') && !now.some((f) => f.path === 'genkai.eds'));
    assert.deepEqual(await listedFiles(page), now);
    // The SARIF log, made by a check of its own, is of the same files.
    await page.click('#save-sarif');
    assert.equal((await downloaded(downloads, 'eck-lint.sarif')).toString(), pageSarif(dir));
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'the editor step mends a file'(browser) {
    const dir = examples();
    const original = fs.readFileSync(path.join(dir, 'komento.eds'));
    const { page, errors } = await openPage(browser);
    await giveFolder(page, dir);
    // komento.eds, the eighth, has a comment line that is too long.
    await pressKeys(page, [...Array(7).fill('ArrowDown'), 'Enter']);
    for (let i = 0; i < 10 && !(await waiting(page)).editing; i++) await pressKeys(page, ['Enter']);
    const s = await until(page, (x) => x.editing, 'open the editor');
    assert.ok(s.editing);
    // The findings' lines are marked beside the text; the log is shown.
    assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#editor-gutter .mark'), (m) => m.textContent)), ['1']);
    assert.match(await page.$eval('#editor-log', (e) => e.textContent), /コメント行が長すぎます/);
    const firstLine = async (text) => {
      await page.$eval('#editor-text', (a) => { a.focus(); a.setSelectionRange(0, a.value.indexOf('\n')); });
      await page.keyboard.type(text);
    };
    // A character with no Shift-JIS form: nothing is written, and the line
    // is named.
    await firstLine('短い\u{1F600}コメント');
    await page.click('#editor-save');
    await until(page, (x) => x.editing, 'keep the editor open');
    assert.match(await page.$eval('#editor-message', (e) => e.textContent), /line 1/);
    assert.equal(await page.evaluate(() => 'komento.eds' in window.eckPage.written()), false);
    await firstLine('短いコメント');
    await page.click('#editor-save');
    await until(page, (x) => !x.editing, 'close the editor');
    // The second cycle ends without errors.
    let clean = false;
    for (let i = 0; i < 10 && !clean; i++) {
      await waiting(page);
      clean = (await gridText(page)).join('\n').includes('Ｎｏ Ｅｒｒｏｒｓ');
      if (!clean) await pressKeys(page, ['Enter']);
    }
    assert.ok(clean, 'the second cycle did not end without errors');
    const mended = Buffer.from((await page.evaluate(() => window.eckPage.written()))['komento.eds']);
    const line1 = execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: '短いコメント' });
    const rest = original.subarray(original.indexOf(0x0a) - (original[original.indexOf(0x0a) - 1] === 0x0d ? 1 : 0));
    assert.deepEqual(mended, Buffer.concat([line1, rest]), 'the file differs in more than its first line');
    // The clean check wrote no log: the one offered from before is marked old.
    assert.deepEqual(await page.$$eval('#download-list li.old a', (as) => as.map((a) => a.textContent)), ['komento.log']);
    // The view of every file, whose check had the old file when the editor
    // opened, checks the mended one.
    fs.writeFileSync(path.join(dir, 'komento.eds'), mended);
    await checkEveryFile(page);
    assert.deepEqual(await listedFiles(page), lintedFiles(dir));
    assert.deepEqual(errors, []);
    await page.close();
  },

  // vector: the browser runs WebAssembly's vector instructions (headless
  // Chromium does), else it is made to say that it runs none.
  async 'the view of every file lists what eck-lint finds'(browser, vector = true) {
    const dir = examples();
    const { page, errors } = await openPage(browser, vector ? undefined : () => { WebAssembly.validate = () => false; });
    assert.equal((await status(page)).vector, vector, 'the check of every file is not the one built for this browser');
    const downloads = await downloadsTo(page);
    await giveFolder(page, dir);
    await checkEveryFile(page);
    const json = lint(dir, '--no-log', '--format=json', '.');
    const report = JSON.parse(json.toString());
    assert.deepEqual(await listedFiles(page), lintedFiles(dir));
    // Each file's count of errors and warnings, or OK; a filter by name and
    // the order by findings.
    const counts = await page.$$eval('#lint-list .counts', (ps) => ps.map((p) => p.textContent));
    assert.deepEqual(counts, report.files.map((f) => (f.readable && !f.findings.length && !f.messages.length ? 'OK'
      : `${f.findings.filter((x) => !x.warning).length + (f.readable ? 0 : 1)} errors, ${f.findings.filter((x) => x.warning).length} warnings`)));
    await page.type('#lint-filter', 'ka');
    assert.deepEqual(await page.$$eval('#lint-list h3', (hs) => hs.map((h) => h.textContent)),
      report.files.map((f) => f.path).filter((p) => p.includes('ka')));
    await page.$eval('#lint-filter', (i) => { i.value = ''; i.dispatchEvent(new Event('input')); });
    await page.select('#lint-sort', 'count');
    const errorsOf = (f) => f.findings.filter((x) => !x.warning).length;
    const sorted = await page.$$eval('#lint-list h3', (hs) => hs.map((h) => h.textContent));
    const byPath = new Map(report.files.map((f) => [f.path, f]));
    for (let i = 1; i < sorted.length; i++) assert.ok(errorsOf(byPath.get(sorted[i - 1])) >= errorsOf(byPath.get(sorted[i])), 'not sorted by findings: ' + sorted);
    const run = spawnSync(ECK_LINT(), ['--no-log', '-q', '.'], { cwd: dir });
    const summary = run.stderr.toString().trim().split('\n').pop();
    assert.match(summary, /^eck-lint: 10 files checked/);
    assert.equal(await page.$eval('#lint-summary', (e) => e.textContent), summary);
    await page.click('#save-json');
    assert.deepEqual(await downloaded(downloads, 'eck-lint.json'), json);
    await page.click('#save-sarif');
    assert.equal((await downloaded(downloads, 'eck-lint.sarif')).toString(), pageSarif(dir));
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'a browser without vector instructions checks every file the same'(browser) {
    await tests['the view of every file lists what eck-lint finds'](browser, false);
  },

  async 'the view of a thousand files draws those in view, and every one comes into view in its turn'(browser) {
    const dir = path.join(scratch, 'thousand');
    fs.mkdirSync(dir);
    const sources = fs.readdirSync(path.join(SOURCE, 'examples')).filter((n) => /\.eds$/i.test(n)).sort();
    for (let i = 0; i < 1000; i++)
      fs.copyFileSync(path.join(SOURCE, 'examples', sources[i % sources.length]), path.join(dir, `f${String(i).padStart(4, '0')}.eds`));
    const { page, errors } = await openPage(browser);
    await giveFolder(page, dir);
    await checkEveryFile(page);
    const paths = JSON.parse(lint(dir, '--no-log', '--format=json', '.').toString()).files.map((f) => f.path);
    const drawn = () => page.$$eval('#lint-list h3', (hs) => hs.map((h) => h.textContent));
    // Two screens at a time to the end: each file is drawn in its turn, in
    // the report's order, and never more than a few screens of them at once.
    const { seen, most } = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const seen = [], known = new Set();
      let most = 0;
      for (let step = 0; step < 5000; step++) {
        const now = Array.from(document.querySelectorAll('#lint-list h3'), (h) => h.textContent);
        most = Math.max(most, now.length);
        for (const p of now) if (!known.has(p)) { known.add(p); seen.push(p); }
        const y = scrollY;
        scrollBy(0, 2 * innerHeight);
        if (scrollY <= y) break;
        await frame();
      }
      return { seen, most };
    });
    assert.deepEqual(seen, paths);
    assert.ok(most > 0 && most < 200, `${most} of 1000 files were drawn at once`);
    // Back at the top, and printed: every file.
    await page.evaluate(() => scrollTo(0, 0));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal((await drawn())[0], paths[0]);
    await page.evaluate(() => dispatchEvent(new Event('beforeprint')));
    assert.deepEqual(await drawn(), paths);
    await page.evaluate(() => dispatchEvent(new Event('afterprint')));
    assert.ok((await drawn()).length < 200, 'after printing every file stays drawn');
    // The filter lists the files it keeps, from the first.
    await page.type('#lint-filter', 'f09');
    assert.deepEqual(await drawn(), paths.filter((p) => p.includes('f09')));
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'the editor keeps every byte; what the page wrote stays offered across picks and leaving asks'(browser) {
    // A file holding a NUL character, and one holding every byte value and
    // a carriage return inside a line; neither is a sound drill, so the
    // check ends at the editor step.
    const tiny = Buffer.from('a\0b\r\nsecond line\r\n', 'binary');
    const every = Buffer.concat([Buffer.from([...Array(256).keys()]), Buffer.from('\r\nx\ry\r\n', 'binary')]);
    const folders = [['tiny.eds', tiny], ['bytes.eds', every]].map(([name, bytes]) => {
      const dir = path.join(scratch, 'bytes-' + name);
      fs.mkdirSync(dir);
      fs.writeFileSync(path.join(dir, name), bytes);
      fs.copyFileSync(path.join(SOURCE, 'examples', 'eck.sys'), path.join(dir, 'eck.sys'));
      return [dir, name, bytes];
    });
    const { page, errors } = await openPage(browser);
    const dialogs = [];
    page.on('dialog', async (d) => { dialogs.push(d.type()); await d.dismiss(); });
    for (const [dir, name, bytes] of folders) {
      await giveFolder(page, dir);
      await toEditor(page);
      // Typed text is not dropped without asking: Esc asks, and the answer
      // no keeps the editor open.
      await page.$eval('#editor-text', (a) => { a.focus(); a.setSelectionRange(0, 0); });
      await page.keyboard.type('z');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('z');
      await page.keyboard.press('Escape');
      assert.equal(dialogs.pop(), 'confirm');
      assert.equal((await status(page)).editing, true, 'Esc closed an editor holding typed text without asking');
      await page.keyboard.press('Backspace');
      await page.click('#editor-save');
      await until(page, (x) => !x.editing, 'close the editor');
      const saved = Buffer.from((await page.evaluate(() => window.eckPage.written()))[name]);
      assert.deepEqual(saved, bytes, name + ' changed through the editor');
      // Opening another folder asks first while something is not downloaded.
      await page.click('#open-folder');
      assert.equal(dialogs.pop(), 'confirm', 'opening another folder did not ask');
    }
    // Both picks' files are still offered, and reloading asks.
    const offered = await page.$$eval('#download-list a', (as) => as.map((a) => a.textContent));
    assert.ok(offered.includes('tiny.eds') && offered.includes('bytes.eds'), 'offered: ' + offered);
    await axeClean(page, 'list of downloads');
    await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
    await eventually(() => dialogs.includes('beforeunload'));
    assert.ok(dialogs.includes('beforeunload'), 'reloading did not ask: ' + dialogs);
    assert.equal(await page.$$eval('#download-list a', (as) => as.length), offered.length);
    // Once all are downloaded, nothing asks.
    const downloads = await downloadsTo(page);
    await page.click('#download-all');
    const zipped = await downloaded(downloads, 'eck-written.zip');
    for (const [, , bytes] of folders) assert.ok(zipped.includes(bytes), 'the zip lacks a file');
    const before = dialogs.length;
    await page.click('#open-folder').catch(() => {});
    assert.equal(dialogs.length, before, 'asked although everything was downloaded');
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'a 200,000-line drill opens in the editor'(browser) {
    const dir = path.join(scratch, 'big');
    fs.mkdirSync(dir);
    const lines = ['big', ''];
    for (let i = 0; lines.length < 200000; i++) lines.push('line ' + i);
    fs.writeFileSync(path.join(dir, 'big.eds'), lines.join('\r\n') + '\r\n');
    fs.copyFileSync(path.join(SOURCE, 'examples', 'eck.sys'), path.join(dir, 'eck.sys'));
    const { page, errors } = await openPage(browser);
    await giveFolder(page, dir);
    const t0 = Date.now();
    await toEditor(page, 60000);
    const ms = Date.now() - t0;
    console.log(`200,000-line drill: the editor open ${ms} ms after the check began`);
    // Only a hang fails here; the time is for the benchmark to judge.
    assert.ok(ms < 60000);
    // The text box holds a window of the lines; the others are a click away,
    // and saving writes every line back as it was.
    assert.equal(await page.$eval('#editor-text', (a) => a.value.split('\n').length), 10000);
    assert.match(await page.$eval('#editor-range', (e) => e.textContent), /^Lines 1–10000 of 200000$/);
    await page.click('#editor-next');
    assert.equal(await page.$eval('#editor-gutter', (g) => g.textContent.split('\n')[0]), '10001');
    await page.type('#editor-line', '150000');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#editor-text', (a) => a.value.slice(a.selectionStart, a.selectionEnd)), lines[149999]);
    await page.click('#editor-save');
    await until(page, (x) => !x.editing, 'close the editor');
    assert.deepEqual(Buffer.from((await page.evaluate(() => window.eckPage.written()))['big.eds']),
      fs.readFileSync(path.join(dir, 'big.eds')));
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'more than 15 data files can all be reached; an empty folder says so'(browser) {
    const dir = path.join(scratch, 'many');
    fs.mkdirSync(dir);
    for (let i = 1; i <= 16; i++) fs.copyFileSync(path.join(SOURCE, 'examples', 'kazu.eds'), path.join(dir, `f${String(i).padStart(2, '0')}.eds`));
    fs.copyFileSync(path.join(SOURCE, 'examples', 'genkai.eds'), path.join(dir, 'f17.eds'));
    const { page, errors } = await openPage(browser);
    await giveFolder(page, dir);
    await waiting(page);
    assert.match(await page.$eval('#many-files', (e) => (e.hidden ? '' : e.textContent)), /17 data files.*first 15/);
    assert.equal(await page.$$eval('#file-choice option', (o) => o.length), 17);
    await axeClean(page, 'list of every data file');
    await page.select('#file-choice', 'f17.eds');
    await page.click('#check-chosen');
    await until(page, (s) => s.runs === 2 && (s.waiting || s.editing), 'start the run on f17.eds');
    const shown = (await gridText(page)).join('\n');
    assert.ok(shown.includes('まちがいだらけ') && !shown.includes('チェックするデータを選びなさい'), shown);

    const empty = path.join(scratch, 'empty');
    fs.mkdirSync(empty);
    fs.writeFileSync(path.join(empty, 'notes.txt'), 'x');
    await giveFolder(page, empty);
    await waiting(page);
    assert.match(await page.$eval('#no-files', (e) => (e.hidden ? '' : e.textContent)), /No data file \(\*\.eds\) was found in empty/);
    assert.equal(await page.$eval('#many-files', (e) => e.hidden), true);
    await axeClean(page, 'empty folder');
    assert.deepEqual(errors, []);
    await page.close();

    // A browser whose first language is Japanese gets the page's texts in Japanese.
    const ja = await browser.newPage();
    ja.setDefaultTimeout(PATIENCE);
    await ja.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'languages', { get: () => ['ja-JP', 'en'] }));
    await ja.goto(pageURL);
    await ja.waitForSelector('body[data-ready=true]');
    assert.equal(await ja.$eval('#open-files', (b) => b.textContent), 'ファイルを開く…');
    // The template's texts and the script's come from the one table the
    // build makes of the programs' catalog.
    assert.match(await ja.$eval('#hint', (e) => e.textContent), /^データファイルのフォルダーを開いてください/);
    assert.equal(await ja.$eval('#lint-filter', (e) => e.placeholder), '名前で絞り込む');
    assert.equal(await ja.$eval('#lint-sort option[value=name]', (e) => e.textContent), '名前順');
    assert.equal(await ja.evaluate(() => document.documentElement.lang), 'ja');
    await giveFolder(ja, dir);
    assert.match(await ja.$eval('#many-text', (e) => e.textContent), /データファイルが 17 個あります/);
    await ja.close();
  },

  async 'keyboard only: Tab order, visible focus, Tab leaves the screen, Esc closes the editor'(browser) {
    const { page, errors } = await openPage(browser);
    const order = [];
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return { id: e.id, visible: e.matches(':focus-visible') && (style.outlineStyle !== 'none' || style.boxShadow !== 'none') };
      }));
    }
    const ids = order.map((o) => o.id).filter((id) => id !== 'pick');
    assert.deepEqual(ids.slice(0, 5), ['open-folder', 'open-files', 'show-check', 'show-all', 'screen']);
    for (const o of order) assert.ok(o.visible, o.id + ' has no visible focus');
    // Enter on "Open files…" opens the file input, as the user's own act
    // (the browser's chooser itself is not a page's to test).
    await page.evaluate(() => {
      window.opened = [];
      document.getElementById('pick-files').addEventListener('click', (e) => {
        window.opened.push(navigator.userActivation.isActive);
        e.preventDefault();
      });
    });
    await page.focus('#open-files');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(() => window.opened), [true]);
    const dir = examples();
    await (await page.$('#pick-files')).uploadFile(...fs.readdirSync(dir).map((n) => path.join(dir, n)));
    await until(page, (s) => s.running, 'start the run');
    await waiting(page);
    assert.match(await page.$eval('#bar', (b) => b.textContent), /11 files/);
    // Tab is no key of the run: it moves the focus off the screen and back.
    const before = await page.evaluate(() => window.eckPage.words());
    await page.keyboard.press('Tab');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await page.evaluate(() => window.eckPage.words()), before, 'Tab was taken as a key');
    // To the editor on genkai.eds by keys; behind it the page is inert, and
    // Esc closes it when nothing was typed.
    await pressKeys(page, TO_GENKAI);
    await toEditor(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'editor-text');
    assert.equal(await page.$eval('#main', (m) => m.inert), true);
    // A log line about a line of the file takes the editor to that line.
    const [logLine, target] = await page.evaluate(() => {
      const b = document.querySelector('#editor-log .log-line');
      b.click();
      const a = document.getElementById('editor-text');
      return [b.textContent, a.value.slice(a.selectionStart, a.selectionEnd)];
    });
    const n = Number(/^\s*(\d+)/.exec(logLine)[1]);
    assert.equal(target, (await page.$eval('#editor-text', (a) => a.value)).split('\n')[n - 1]);
    await page.focus('#editor-text');
    await page.keyboard.press('Escape');
    await until(page, (s) => !s.editing, 'close the editor on Esc');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'axe-core finds no WCAG 2.1 A or AA violation in any view'(browser) {
    const { page, errors } = await openPage(browser);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    const check = (view) => axeClean(page, view);
    await check('page before a folder');
    await giveFolder(page, examples());
    await waiting(page);
    await check('menu');
    // The screen as a screen reader has it: named, its rows as lines, the
    // marked choice and new lines announced.
    const cdp = await page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const screen = nodes.find((n) => n.role && n.role.value === 'application');
    assert.match(screen.name.value, /eck screen/);
    const lines = await page.$$eval('#screen-lines > div', (d) => d.map((x) => x.textContent));
    assert.equal(lines.length, 25);
    assert.ok(lines.some((l) => l.includes('チェックするデータを選びなさい')));
    const said = () => page.$eval('#announce', (a) => a.lastElementChild.textContent);
    assert.match(await said(), /^＞amari\.eds/, 'the first marked choice is not announced');
    await page.keyboard.press('ArrowDown');
    await waiting(page);
    assert.match(await said(), /^＞bunshou\.eds/);
    await pressKeys(page, ['ArrowDown', 'ArrowDown', 'Enter']);
    await toEditor(page);
    await check('editor');
    const tree = (await cdp.send('Accessibility.getFullAXTree')).nodes;
    assert.ok(!tree.some((n) => !n.ignored && n.name && n.name.value === 'Check every data file'),
      'the controls behind the editor are in the tree');
    await page.click('#editor-close');
    await until(page, (s) => !s.editing, 'close the editor');
    await page.click('#show-all');
    await page.click('#lint-run');
    await page.waitForFunction(() => document.getElementById('lint-summary').textContent !== '');
    await check('view of every file');
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await check('view of every file, light');
    // Printed: the findings black on white, the page's controls left out.
    await page.emulateMediaType('print');
    assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.getElementById('bar')).display,
      getComputedStyle(document.querySelector('#lint-list td.code')).color, getComputedStyle(document.body).backgroundColor]),
    ['none', 'rgb(0, 0, 0)', 'rgb(255, 255, 255)']);
    await page.emulateMediaType(null);
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'a phone: readable text, the whole screen in landscape, a one-line header, choices a finger can take'(browser) {
    // A phone's browser, which has no folder picker.
    const { page, errors } = await openPage(browser, () => { delete window.showDirectoryPicker; });
    const upright = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
    await resize(page, upright);
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'no touch screen emulated');
    const dir = examples();
    for (let i = 0; i < 30; i++) fs.writeFileSync(path.join(dir, `extra${i}.txt`), 'x');
    await giveFolder(page, dir);
    await waiting(page);
    const measure = () => page.evaluate(() => {
      const box = (el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
      const span = document.querySelector('#grid .row span');
      const bar = document.getElementById('bar');
      return { font: parseFloat(getComputedStyle(span).fontSize), screen: box(document.getElementById('screen')),
        header: bar.getBoundingClientRect().height, headerCut: bar.scrollWidth > bar.clientWidth,
        width: innerWidth, height: innerHeight,
        keys: Array.from(document.querySelectorAll('#touch-keys button'), box),
        list: box(document.getElementById('choices')),
        choices: Array.from(document.querySelectorAll('#choices button'), (b) => ({ ...box(b), text: b.textContent,
          spills: b.scrollWidth > b.clientWidth,
          current: b.getAttribute('aria-current') === 'true', style: getComputedStyle(b).visibility })) };
    });
    const apart = (a, b) => a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left;
    // Every choice of the menu is a target of 44 px or more, beside the
    // screen and in the window, none over another; the first is marked.
    const menu = [...fs.readdirSync(dir).filter((n) => n.endsWith('.eds')).sort(), '選択を中止して終了する。'];
    const targets = (m, where) => {
      assert.deepEqual(m.choices.map((c) => c.text.split(' ')[0]), menu, 'the choices ' + where);
      assert.deepEqual(m.choices.map((c) => c.current), menu.map((_, i) => i === 0), 'the marked choice ' + where);
      for (const [i, c] of m.choices.entries()) {
        assert.ok(c.bottom - c.top >= 44 && c.right - c.left >= 44, `a choice of ${c.right - c.left}×${c.bottom - c.top} px ${where}`);
        assert.ok(i === 0 || m.choices[i - 1].bottom <= c.top, 'two choices overlap ' + where);
        assert.equal(c.style, 'visible');
        assert.equal(c.spills, false, `${c.text} spills out of its button ${where}`);
      }
      assert.ok(m.list.left >= 0 && m.list.right <= m.width && m.list.bottom <= m.height, 'the choices leave the window ' + where + JSON.stringify(m.list));
      assert.ok(apart(m.list, m.screen), 'the choices cover the screen ' + where);
      for (const k of m.keys) assert.ok(k.bottom - k.top >= 44 && apart(k, m.list) && apart(k, m.screen), 'a key ' + where + ': ' + JSON.stringify(k));
    };
    const portrait = await measure();
    assert.ok(portrait.font >= 12, 'text of ' + portrait.font + ' px');
    assert.ok(portrait.screen.left >= 0 && portrait.screen.right <= 390 && portrait.width === 390,
      'the screen is wider than the phone: ' + JSON.stringify(portrait.screen));
    assert.equal(portrait.keys.length, 4);
    assert.ok(portrait.header <= 48, 'a header of ' + portrait.header + ' px');
    assert.equal(portrait.headerCut, false, 'the header does not fit the phone');
    targets(portrait, 'upright');
    for (const value of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value }]);
      await axeClean(page, `phone's menu, ${value}`);
    }
    // A smaller phone upright: the choices still in the window, the page
    // not scrolled to reach them.
    await resize(page, { width: 360, height: 640, isMobile: true, hasTouch: true });
    targets(await measure(), 'upright at 360×640');
    // Two phones and a tablet.
    for (const [width, height] of [[844, 390], [667, 375], [1024, 768]]) {
      await resize(page, { width, height, isMobile: true, hasTouch: true });
      const landscape = await measure();
      const where = `in landscape at ${width}×${height}`;
      assert.ok(landscape.font >= 12, 'text of ' + landscape.font + ' px ' + where);
      assert.equal(landscape.width, width, 'the page is wider than the phone ' + where);
      assert.ok(landscape.screen.left >= 0 && landscape.screen.bottom <= height && landscape.screen.right <= width,
        'the screen is cut off ' + where + ': ' + JSON.stringify(landscape.screen));
      targets(landscape, where);
    }
    await resize(page, upright);

    // A touch on the screen marks the row at once and takes it only when
    // let go on it: sliding off takes nothing. So for a choice beside the
    // screen: it is marked, with its row, while the finger is on it.
    const screenFirst = (await gridText(page)).join('\n');
    const row = await (await page.$('#screen .row[data-row="5"]')).boundingBox();
    await page.touchscreen.touchStart(row.x + 40, row.y + row.height / 2);
    assert.equal(await page.$eval('#screen .row[data-row="5"]', (r) => r.classList.contains('pressed')), true);
    await page.touchscreen.touchMove(row.x + 40, row.y - 60);
    await page.touchscreen.touchEnd();
    const genkai = await page.$('#choices button:nth-child(4)');
    const g = await genkai.boundingBox();
    await page.touchscreen.touchStart(g.x + g.width / 2, g.y + g.height / 2);
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#choices button:nth-child(4)').classList.contains('pressed'),
      Array.from(document.querySelectorAll('#grid .row.pressed'), (r) => r.textContent.includes('genkai.eds'))]), [true, [true]]);
    await page.touchscreen.touchMove(g.x + g.width / 2, g.y + g.height + 70);
    await page.touchscreen.touchEnd();
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await status(page)).waiting, true);
    assert.equal((await gridText(page)).join('\n'), screenFirst, 'a slide off a row or a choice took something');
    assert.equal(await page.$$eval('#choices .pressed, #grid .pressed', (p) => p.length), 0, 'a mark stayed after the slide');
    // The touch keys move the marker; the choices beside the screen follow.
    await page.tap('#touch-keys button[data-key="-2"]');
    await waiting(page);
    assert.notEqual((await gridText(page)).join('\n'), screenFirst, 'the Down key did not move the marker');
    assert.deepEqual(await page.$$eval('#choices button', (bs) => bs.map((b) => b.getAttribute('aria-current') === 'true')),
      menu.map((_, i) => i === 1), 'the marked choice beside the screen did not follow');
    // A choice is taken by keys too: Enter on the one focused.
    await page.focus('#choices button:nth-child(4)');
    await page.keyboard.press('Enter');
    await eventually(async () => !(await gridText(page)).join('').includes('チェックするデータを選びなさい'));
    await waiting(page);
    assert.ok((await gridText(page)).join('').includes('まちがいだらけ'), 'the tap did not take genkai.eds');
    assert.equal(await page.$$eval('#choices button', (bs) => bs.length), 0, 'choices offered at a prompt');
    // The closing choice: its two answers, 44 px each and apart, the end
    // taken by a tap past the marked one; the Enter key answers the prompts
    // before it.
    for (let i = 0; i < 10 && !(await gridText(page)).join('').includes('システム の 終了'); i++) {
      await page.tap('#touch-keys button[data-key="-5"]');
      await waiting(page);
    }
    const closing = await measure();
    assert.deepEqual(closing.choices.map((c) => [c.text, c.current]), [['エディターを起動', true], ['システム の 終了', false]]);
    for (const c of closing.choices) assert.ok(c.bottom - c.top >= 44, 'a closing choice of ' + (c.bottom - c.top) + ' px');
    // A slip, where the list does not scroll: the finger slid off the end
    // onto the editor takes neither.
    const [editorChoice, endChoice] = closing.choices;
    const before = (await gridText(page)).join('\n');
    await page.touchscreen.touchStart(endChoice.left + 30, (endChoice.top + endChoice.bottom) / 2);
    await page.touchscreen.touchMove(editorChoice.left + 30, (editorChoice.top + editorChoice.bottom) / 2);
    await page.touchscreen.touchEnd();
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await status(page)).waiting, true);
    assert.equal((await gridText(page)).join('\n'), before, 'a slide off the end took a choice');
    await page.tap('#choices button:nth-child(2)');
    await until(page, (s) => s.waiting && !s.editing, 'take the end');
    assert.equal(await page.$$eval('#choices button', (bs) => bs.length), 0, 'the choices stayed after the end was taken');
    await page.tap('#touch-keys button[data-key="-5"]');  // the last key of the run
    await until(page, (s) => !s.running, 'end the run');
    assert.equal((await status(page)).editing, false);
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'the header in a narrow window: one line while it fits, never a control out of the window'(browser) {
    const { page, errors } = await openPage(browser);
    await giveFolder(page, examples());
    await waiting(page);
    for (const [width, lines] of [[1280, 1], [700, 1], [480, 2], [360, 2]]) {
      await resize(page, { width, height: 700 });
      const bar = await page.evaluate(() => {
        const bar = document.getElementById('bar');
        const shown = Array.from(bar.querySelectorAll('button, #folder'), (e) => e.getBoundingClientRect()).filter((r) => r.width > 0);
        // A control below another's middle starts a line of its own.
        let tops = 0, bottom = -Infinity;
        for (const r of shown.sort((a, b) => a.top - b.top)) {
          if (r.top >= bottom) { tops++; bottom = r.top + r.height / 2; }
        }
        return { sideways: bar.scrollWidth > bar.clientWidth, tops, out: shown.filter((r) => r.left < 0 || r.right > innerWidth).length };
      });
      assert.deepEqual(bar, { sideways: false, tops: bar.tops, out: 0 }, `the header at ${width} px`);
      assert.ok(bar.tops <= lines, `the header takes ${bar.tops} lines at ${width} px`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'Ctrl-C copies a selection as rows of text; drag and drop opens files'(browser) {
    const { page, errors } = await openPage(browser);
    // Files dropped on the page, by a synthetic drop.
    const dir = examples();
    const files = fs.readdirSync(dir).map((n) => [n, Array.from(fs.readFileSync(path.join(dir, n)))]);
    await page.evaluate((files) => {
      const dt = new DataTransfer();
      for (const [name, bytes] of files) dt.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files);
    await until(page, (s) => s.running, 'start the run on the dropped files');
    await waiting(page);
    await page.evaluate(() => {
      const rows = document.querySelectorAll('#grid .row');
      const range = document.createRange();
      range.setStartBefore(rows[2].firstChild);
      range.setEndAfter(rows[4].lastChild);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      window.copied = null;
      window.addEventListener('copy', (e) => { window.copied = e.clipboardData.getData('text/plain'); });
    });
    await page.focus('#screen');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC', { commands: ['Copy'] });
    await page.keyboard.up('Control');
    const copied = await page.evaluate(() => window.copied);
    const grid = await gridText(page);
    assert.equal(copied, grid.slice(2, 5).map((r) => r.replace(/\s+$/u, '')).join('\n') + '\n');
    assert.equal((await status(page)).running, true, 'Ctrl-C with a selection ended the run');
    assert.deepEqual(errors, []);
    await page.close();
  },

  async 'a dropped folder and dropped files; the folder remembered for the next visit'(browser) {
    // A browser context of its own: what the page keeps between visits is
    // seen by this case alone.
    const context = await browser.createBrowserContext();
    const { page, errors } = await openPage(context);
    // Real folders and files dropped through the browser's own drag and
    // drop, as from a file manager.
    const cdp = await page.createCDPSession();
    const drop = async (paths) => {
      const runs = (await status(page)).runs;
      const data = { items: [], files: paths, dragOperationsMask: 1 };
      for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
      await until(page, (s) => s.runs > runs && (s.waiting || !s.running), 'start the run on the drop');
    };
    const dir = examples(path.join(scratch, 'dropped', 'drills'));
    await drop([dir]);
    assert.equal(await page.$eval('#messages', (m) => m.textContent), '');
    assert.match(await page.$eval('#folder', (f) => f.textContent), /^drills \(read only/);
    const names = fs.readdirSync(dir).filter((n) => n.endsWith('.eds')).sort();
    const shown = (await gridText(page)).join('\n');
    for (const name of names) assert.ok(shown.includes(name), name + ' is not in the menu:\n' + shown);
    await drop([path.join(dir, 'kazu.eds'), path.join(dir, 'genkai.eds')]);
    assert.match(await page.$eval('#folder', (f) => f.textContent), /^2 files/);
    const two = (await gridText(page)).join('\n');
    assert.ok(two.includes('genkai.eds') && two.includes('kazu.eds') && !two.includes('amari.eds'), two);
    // An empty folder dropped says so.
    const empty = path.join(scratch, 'dropped', 'nothing');
    fs.mkdirSync(empty);
    await drop([empty]);
    assert.match(await page.$eval('#no-files', (e) => (e.hidden ? '' : e.textContent)), /No data file \(\*\.eds\) was found in nothing/);

    // A folder handle the browser gave (here the one of a drop, as the
    // picker cannot be driven in a test) opened as Open folder… opens a
    // picked one, is kept for the next visit.
    await page.evaluate(() => {
      document.addEventListener('drop', (e) => { window.droppedHandle = e.dataTransfer.items[0].getAsFileSystemHandle(); }, true);
    });
    await drop([dir]);
    await page.evaluate(async () => window.eckPage.openDirectoryHandle(await window.droppedHandle));
    await until(page, (s) => s.running && s.waiting, 'open the handle');
    assert.equal(await page.$eval('#folder', (f) => f.textContent), 'drills');
    // The next visit offers it again. The browser asks the user for leave
    // to use it: the test answers in the user's place, and the folder is
    // read through the kept handle itself.
    const next = await openPage(context, () => {
      window.asked = [];
      window.answer = 'denied';
      FileSystemHandle.prototype.requestPermission = async function (options) {
        window.asked.push([this.name, options.mode, navigator.userActivation.isActive]);
        return window.answer;
      };
    });
    const again = next.page;
    assert.deepEqual(await again.$eval('#reopen', (b) => [b.hidden, b.textContent]), [false, 'Open drills again']);
    await again.click('#reopen');
    await again.waitForFunction(() => document.getElementById('messages').textContent !== '');
    assert.match(await again.$eval('#messages', (m) => m.textContent), /drills was not opened: the browser was not given leave/);
    await axeClean(again, 'page offering the remembered folder');
    assert.equal((await status(again)).runs, 0);
    await again.evaluate(() => { window.answer = 'granted'; });
    await again.click('#reopen');
    await until(again, (s) => s.runs === 1 && s.waiting, 'open the remembered folder');
    assert.deepEqual(await again.evaluate(() => window.asked), [['drills', 'readwrite', true], ['drills', 'readwrite', true]]);
    assert.equal(await again.$eval('#folder', (f) => f.textContent), 'drills');
    const menu = (await gridText(again)).join('\n');
    for (const name of names) assert.ok(menu.includes(name), name + ' is not in the remembered folder\'s menu');
    assert.deepEqual([...errors, ...next.errors], []);
    await context.close();
  },
};

(async () => {
  const browser = await launch();
  let failed = 0;
  const only = process.argv[2];
  try {
    for (const [name, test] of Object.entries(tests)) {
      if (only && !name.includes(only)) continue;
      const t0 = Date.now();
      try {
        await test(browser);
        console.log(`ok: ${name} (${Date.now() - t0} ms)`);
      } catch (e) {
        failed++;
        console.log(`FAILED: ${name}\n${e.stack || e}`);
      }
    }
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
})();
