// SPDX-License-Identifier: MIT
'use strict';
// The page around the module: the picked folder's files, the screen grid,
// keys and taps, the editor and the view of every file. Nothing is loaded
// from anywhere and nothing leaves the machine: files come from the user's
// pick and go back to the same folder, or are offered as downloads. Text
// from files goes into the page as text (textContent, value), never as
// markup.
(() => {
  const COLS = 80, ROWS = 25;
  const FOLDER = '/folder';
  const $ = (id) => document.getElementById(id);
  const CELL_CODE = 0x1FFFFF, WIDE = 1 << 29, PLACEHOLDER = 1 << 30, COVERED = 2 ** 31;
  const TAP = -1000;
  const NAMED_KEYS = { ArrowUp: -1, ArrowDown: -2, ArrowLeft: -3, ArrowRight: -4, Enter: -5, Escape: -6,
    Tab: 9, Backspace: 8, Delete: 127 };
  const IGNORED_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock',
    'ScrollLock', 'Process', 'Unidentified', 'Dead', 'Compose']);

  const screenEl = $('screen');
  const rows = [];
  for (let r = 0; r < ROWS; r++) {
    const row = document.createElement('div');
    row.className = 'row';
    row.dataset.row = String(r + 1);
    screenEl.appendChild(row);
    rows.push(row);
  }

  // ---------------------------------------------------------------- files

  // The picked folder: a directory handle where the browser lets the page
  // write beside the data files, else the files picked, read only.
  const folder = { dir: null, files: new Map(), written: new Map() };

  function moduleFS() { return state.module ? state.module.FS : null; }

  async function putFile(name, bytes) {
    moduleFS().writeFile(FOLDER + '/' + name, bytes);
  }

  function downloadLink(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.textContent = name;
    return a;
  }

  function showDownloads() {
    const list = $('download-list');
    for (const a of list.querySelectorAll('a')) URL.revokeObjectURL(a.href);
    list.replaceChildren();
    for (const [name, bytes] of folder.written) list.appendChild(downloadLink(name, bytes));
    $('downloads').hidden = folder.written.size === 0;
  }

  const host = {
    // Takes a file afresh from the folder: what is there now, edited since or
    // removed, is what the next read sees.
    async refresh(name) {
      if (!folder.dir || name.includes('/')) return;
      const FS = moduleFS();
      try {
        const handle = await folder.dir.getFileHandle(name);
        const file = await handle.getFile();
        FS.writeFile(FOLDER + '/' + name, new Uint8Array(await file.arrayBuffer()));
      } catch (e) {
        if (e && e.name === 'NotFoundError') {
          try { FS.unlink(FOLDER + '/' + name); } catch (_) { /* not there either */ }
        }
      }
    },
    // Gives a file the module has just written to the folder; the reason it
    // could not be, or ''.
    async store(name) {
      const bytes = moduleFS().readFile(FOLDER + '/' + name);
      if (!folder.dir) {
        folder.written.set(name, bytes);
        showDownloads();
        return '';
      }
      try {
        const handle = await folder.dir.getFileHandle(name, { create: true });
        const out = await handle.createWritable();
        await out.write(bytes);
        await out.close();
        return '';
      } catch (e) {
        return name + ': ' + (e && e.message ? e.message : String(e));
      }
    },
  };

  async function loadFolder(entries, dir, label) {
    const FS = moduleFS();
    try { FS.mkdir(FOLDER); } catch (_) { /* made before */ }
    for (const name of FS.readdir(FOLDER)) {
      if (name !== '.' && name !== '..') FS.unlink(FOLDER + '/' + name);
    }
    folder.dir = dir;
    folder.written = new Map();
    showDownloads();
    for (const [name, file] of entries) {
      await putFile(name, new Uint8Array(await file.arrayBuffer()));
    }
    FS.chdir(FOLDER);
    $('folder').textContent = label + (dir ? '' : ' (read only: what the page writes is offered as a download)');
    startRun();
  }

  async function openDirectoryHandle(dir) {
    const entries = [];
    for await (const [name, handle] of dir.entries()) {
      if (handle.kind === 'file') entries.push([name, await handle.getFile()]);
    }
    await loadFolder(entries, dir, dir.name);
  }

  // Files from a file input: a folder's own files (not those of its
  // subfolders), or files picked one by one.
  async function openFileList(list) {
    const entries = [];
    let label = '';
    for (const file of list) {
      const parts = (file.webkitRelativePath || file.name).split('/');
      if (parts.length > 2) continue;
      if (parts.length === 2) label = parts[0];
      entries.push([parts[parts.length - 1], file]);
    }
    await loadFolder(entries, null, label || entries.map((e) => e[0]).join(', '));
  }

  // ---------------------------------------------------------------- the screen

  let lastCells = new Uint32Array(COLS * ROWS).fill(0xFFFFFFFF);
  let lastBells = 0;

  function classOf(word) {
    const colour = (word >>> 24) & 0x1F;
    const reversed = colour >= 10;
    const n = reversed ? colour - 10 : colour;
    const placeholder = (word & PLACEHOLDER) !== 0;
    let cls = (reversed !== placeholder ? 'r' : 'c') + n;
    const frame = (word >>> 21) & 7;
    if (word & WIDE) cls += ' w';
    if (frame) cls += ' f f' + frame;
    if (placeholder) cls += ' p';
    return cls;
  }

  function drawRow(r, cells) {
    const spans = [];
    for (let c = 0; c < COLS; c++) {
      const word = cells[r * COLS + c];
      if ((word & COVERED) !== 0 && (word & WIDE) === 0 && c > 0) continue;
      const span = document.createElement('span');
      span.className = classOf(word);
      span.textContent = String.fromCodePoint(word & CELL_CODE || 0x20);
      spans.push(span);
    }
    rows[r].replaceChildren(...spans);
  }

  let marked = null;
  const page = {
    draw(view, cursorX, cursorY, cursorHidden, bells) {
      const cells = new Uint32Array(view);  // the module's memory may move
      for (let r = 0; r < ROWS; r++) {
        for (let c = 0; c < COLS; c++) {
          if (cells[r * COLS + c] !== lastCells[r * COLS + c]) { drawRow(r, cells); break; }
        }
      }
      lastCells = cells;
      if (bells > lastBells) {
        screenEl.classList.add('bell');
        setTimeout(() => screenEl.classList.remove('bell'), 120);
      }
      lastBells = bells;
      state.draws++;
    },
    markChoice(x, y) {
      if (marked) marked.removeAttribute('aria-current');
      marked = rows[y - 1] || null;
      if (marked) marked.setAttribute('aria-current', 'true');
    },
    waitEvent() {
      if (events.length) return Promise.resolve(events.shift());
      state.waiting = true;
      return new Promise((resolve) => { waiter = resolve; });
    },
    peekEvent() { return events.length ? events[0] : 0; },
    dropEvent() { events.shift(); },
    yieldFrame() { return new Promise((resolve) => setTimeout(resolve, 0)); },
    refresh: host.refresh,
    store: host.store,
    edit: (name, text, log, message) => editor.open(name, text, log, message),
    error(text) {
      const p = document.createElement('p');
      p.textContent = text;
      $('messages').appendChild(p);
    },
    cString(text) {
      const M = state.module;
      const size = M.lengthBytesUTF8(text) + 1;
      const ptr = M._malloc(size);
      M.stringToUTF8(text, ptr, size);
      return ptr;
    },
  };

  // ---------------------------------------------------------------- keys and taps

  const events = [];
  let waiter = null;

  function post(event) {
    if (!state.running) return;
    if (waiter) {
      const w = waiter;
      waiter = null;
      state.waiting = false;
      w(event);
    } else {
      events.push(event);
    }
  }

  function keyEvent(e) {
    if (e.isComposing || IGNORED_KEYS.has(e.key)) return null;
    if (e.key in NAMED_KEYS) return NAMED_KEYS[e.key];
    if ([...e.key].length === 1) {
      const cp = e.key.codePointAt(0);
      if (e.ctrlKey && !e.altKey && cp < 0x80 && /[a-z@[\\\]^_]/i.test(e.key)) return cp & 0x1F;
      return cp;
    }
    return -7;  // a function key or another named key: any key
  }

  document.addEventListener('keydown', (e) => {
    if (!editor.el.hidden || $('check-view').hidden || !state.running) return;
    if (e.target instanceof HTMLInputElement || e.target instanceof HTMLButtonElement) return;
    if (e.metaKey || (e.ctrlKey && e.key !== 'c' && e.key !== 'C')) return;  // leave the browser's own keys alone
    const event = keyEvent(e);
    if (event === null) return;
    e.preventDefault();
    post(event);
  });

  screenEl.addEventListener('click', (e) => {
    screenEl.focus();
    const row = e.target.closest('.row');
    if (row && state.running) post(TAP - Number(row.dataset.row));
  });

  // ---------------------------------------------------------------- the editor

  const editor = {
    el: $('editor'),
    resolve: null,
    open(name, text, log, message) {
      $('editor-title').textContent = name;
      const area = $('editor-text');
      area.value = text;
      $('editor-log').textContent = log;
      $('editor-message').textContent = message;
      this.marks = new Set(findingLines(name));
      this.gutter();
      this.el.hidden = false;
      area.focus();
      state.editing = true;
      return new Promise((resolve) => { this.resolve = resolve; });
    },
    // The line numbers beside the text, those the log names marked.
    gutter() {
      const count = $('editor-text').value.split('\n').length;
      const parts = [];
      for (let i = 1; i <= count; i++) {
        const s = document.createElement('span');
        if (this.marks.has(i)) s.className = 'mark';
        s.textContent = String(i);
        parts.push(s, document.createTextNode('\n'));
      }
      $('editor-gutter').replaceChildren(...parts);
    },
    finish(saved) {
      this.el.hidden = true;
      state.editing = false;
      screenEl.focus();
      const r = this.resolve;
      this.resolve = null;
      if (r) r(saved);
    },
  };
  $('editor-text').addEventListener('input', () => editor.gutter());
  $('editor-text').addEventListener('scroll', () => { $('editor-gutter').scrollTop = $('editor-text').scrollTop; });
  $('editor-save').addEventListener('click', () => editor.finish($('editor-text').value));
  $('editor-close').addEventListener('click', () => editor.finish(null));

  // ---------------------------------------------------------------- the view of every file

  function findingLines(name) {
    const M = state.module;
    const size = M.lengthBytesUTF8(name) + 1;
    const arg = M._malloc(size);
    M.stringToUTF8(name, arg, size);
    const ptr = M._eck_finding_lines(arg);
    M._free(arg);
    const text = M.UTF8ToString(ptr);
    M._free(ptr);
    return text ? text.split(',').map(Number) : [];
  }

  let lastReport = null;

  function lintReport(sarif) {
    const M = state.module;
    const ptr = M._eck_lint(sarif ? 1 : 0);
    const text = M.UTF8ToString(ptr);
    M._free(ptr);
    const cut = text.lastIndexOf('\n', text.length - 2);
    return { report: text.slice(0, cut), summary: text.slice(cut + 1).trim() };
  }

  async function refreshAll() {
    if (!folder.dir) return;
    for await (const [name, handle] of folder.dir.entries()) {
      if (handle.kind === 'file') await host.refresh(name);
    }
  }

  function showReport(json, summary) {
    const list = $('lint-list');
    list.replaceChildren();
    const data = JSON.parse(json);
    for (const file of data.files) {
      const h = document.createElement('h3');
      h.textContent = file.path + (file.readable ? '' : ' (not readable)');
      list.appendChild(h);
      const table = document.createElement('table');
      for (const f of file.findings) {
        const tr = document.createElement('tr');
        if (f.warning) tr.className = 'warning';
        for (const [cls, text] of [['line', f.line === null ? '' : String(f.line)], ['code', f.code], ['text', f.text]]) {
          const td = document.createElement('td');
          td.className = cls;
          td.textContent = text;
          tr.appendChild(td);
        }
        table.appendChild(tr);
      }
      for (const m of file.messages) {
        const tr = document.createElement('tr');
        const td = document.createElement('td');
        td.colSpan = 3;
        td.textContent = m;
        tr.appendChild(td);
        table.appendChild(tr);
      }
      list.appendChild(table);
    }
    $('lint-summary').textContent = summary;
  }

  $('lint-run').addEventListener('click', async () => {
    if (!state.module || !state.loaded) return;
    await refreshAll();
    const { report, summary } = lintReport(false);
    lastReport = report;
    showReport(report, summary);
    $('save-json').disabled = false;
    $('save-sarif').disabled = false;
  });

  function save(name, text) {
    const a = downloadLink(name, new TextEncoder().encode(text));
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  $('save-json').addEventListener('click', () => { if (lastReport) save('eck-lint.json', lastReport); });
  $('save-sarif').addEventListener('click', () => save('eck-lint.sarif', lintReport(true).report));

  function showView(all) {
    $('check-view').hidden = all;
    $('all-view').hidden = !all;
    $('show-check').setAttribute('aria-pressed', String(!all));
    $('show-all').setAttribute('aria-pressed', String(all));
    if (!all) screenEl.focus();
  }
  $('show-check').addEventListener('click', () => showView(false));
  $('show-all').addEventListener('click', () => showView(true));

  // ---------------------------------------------------------------- the run

  const state = { module: null, running: false, loaded: false, waiting: false, editing: false, draws: 0, runs: 0,
    ended: null };

  function startRun() {
    if (state.running) {
      // One run at a time: a new folder needs a fresh page.
      page.error('eck is running on the folder picked before; reload the page to check another folder.');
      return;
    }
    state.loaded = true;
    state.running = true;
    state.runs++;
    $('hint').hidden = true;
    screenEl.focus();
    state.ended = state.module.ccall('eck_run', null, [], [], { async: true }).then(
      () => { state.running = false; },
      (e) => { state.running = false; if (!(e && e.name === 'ExitStatus')) page.error(String(e)); })
      .then(() => {
        page.error('The run has ended. Reload the page to check again.');
      });
  }

  const canPickDirectory = typeof window.showDirectoryPicker === 'function';
  $('pick').hidden = !canPickDirectory;
  $('pick').addEventListener('click', async () => {
    try {
      await openDirectoryHandle(await window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (e) {
      if (!(e && e.name === 'AbortError')) page.error(String(e));
    }
  });
  $('pick-folder').addEventListener('change', (e) => openFileList(e.target.files));
  $('pick-files').addEventListener('change', (e) => openFileList(e.target.files));

  // What the tests look at: the cell words last drawn, and whether the run
  // waits for the user.
  window.eckPage = {
    status: () => ({ running: state.running, loaded: state.loaded, waiting: state.waiting && events.length === 0,
      editing: state.editing, draws: state.draws, runs: state.runs }),
    words: () => Array.from(lastCells),
    openDirectoryHandle,
    written: () => Object.fromEntries([...folder.written].map(([k, v]) => [k, Array.from(v)])),
  };

  createEckModule({ page, print: () => {}, printErr: () => {} }).then((M) => {
    M.page = page;
    state.module = M;
    document.body.dataset.ready = 'true';
  });
})();
