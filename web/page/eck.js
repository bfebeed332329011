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
  const MENU_FILES = 15;  // the menu lists this many data files, the first by name
  const $ = (id) => document.getElementById(id);
  const CELL_CODE = 0x1FFFFF, WIDE = 1 << 29, PLACEHOLDER = 1 << 30, COVERED = 2 ** 31;
  const TAP = -1000;
  const NAMED_KEYS = { ArrowUp: -1, ArrowDown: -2, ArrowLeft: -3, ArrowRight: -4, Enter: -5, Escape: -6,
    Backspace: 8, Delete: 127 };
  const IGNORED_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock',
    'ScrollLock', 'Process', 'Unidentified', 'Dead', 'Compose', 'Tab']);

  // ---------------------------------------------------------------- the page's own texts

  // In English, and in Japanese where the browser's first language is
  // Japanese, by the table the build makes from the programs' catalog
  // (po/ja.po). The programs' messages come from the module as they are.
  // N_ marks a text of the table; the template's texts are those its
  // elements with data-t hold.
  const N_ = (text) => text;
  const JA_TEXTS = /*JA_TEXTS*/{};
  const JA = /^ja\b/i.test((navigator.languages && navigator.languages[0]) || navigator.language || '');
  const translated = (english) =>
    (JA && Object.prototype.hasOwnProperty.call(JA_TEXTS, english) ? JA_TEXTS[english] : english);
  const TEXTS = {
    readOnly: N_('(read only: what the page writes is offered as a download)'),
    files: N_('{n} files'),
    many: N_('This folder holds {n} data files; the menu lists the first {m}. Check any of them here:'),
    none: N_('No data file (*.eds) was found in {f}.'),
    ended: N_('The run has ended. Open a folder or files to check again.'),
    ctrlC: N_('eck: the run was ended with Ctrl-C'),
    unsavedLeave: N_('Files written in this page have not been downloaded yet, or the editor holds unsaved text. Leave them?'),
    discard: N_('Close the editor and lose what was typed?'),
    old: N_('(old: {d} was changed after it)'),
    from: N_('from {f}'),
    taken: N_('downloaded'),
    editorFailed: N_('The editor could not be opened: {e}'),
    loadFailed: N_('The files could not be read: {e}'),
    failed: N_('Something went wrong: {e}'),
    dropHere: N_('Drop the folder or files to check'),
    remembered: N_('Open {f} again'),
    notGranted: N_('{f} was not opened: the browser was not given leave to use it. Open it with Open folder… instead.'),
    ok: N_('OK'),
    range: N_('Lines {a}–{b} of {n}'),
    errorsWarnings: N_('{e} errors, {w} warnings'),
    notReadable: N_('(not readable)'),
    filter: N_('Filter by name'),
    order: N_('Order'),
  };
  function T(key, args = {}) {
    let s = translated(TEXTS[key]);
    for (const [k, v] of Object.entries(args)) s = s.split('{' + k + '}').join(String(v));
    return s;
  }
  if (JA) {
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = translated(el.textContent);
    $('lint-filter').placeholder = T('filter');
    $('lint-filter').setAttribute('aria-label', T('filter'));
    $('lint-sort').setAttribute('aria-label', T('order'));
  } else {
    document.documentElement.lang = 'en';
  }

  // ---------------------------------------------------------------- the screen grid

  const screenEl = $('screen');
  const gridEl = $('grid');
  const linesEl = $('screen-lines');
  const announceEl = $('announce');
  const rows = [], lines = [];
  for (let r = 0; r < ROWS; r++) {
    const row = document.createElement('div');
    row.className = 'row';
    row.dataset.row = String(r + 1);
    gridEl.appendChild(row);
    rows.push(row);
    const line = document.createElement('div');
    linesEl.appendChild(line);
    lines.push(line);
  }

  // On a phone held upright the 80 columns at a readable size are wider
  // than the window: the screen is narrowed to fit, its text keeping its
  // height.
  const boxEl = $('screen-box');
  function fitScreen() {
    gridEl.style.transform = '';
    screenEl.style.width = '';
    const natural = gridEl.offsetWidth;
    const room = boxEl.clientWidth;
    if (natural > room && room > 0) {
      gridEl.style.transform = `scaleX(${room / natural})`;
      screenEl.style.width = room + 'px';
    }
  }
  window.addEventListener('resize', fitScreen);
  fitScreen();

  // The header on one line where its buttons fit, else on two: none is
  // pushed out of the window.
  const barEl = $('bar');
  function fitHeader() {
    barEl.classList.remove('wrap');
    if (barEl.scrollWidth > barEl.clientWidth + 1) barEl.classList.add('wrap');
  }
  window.addEventListener('resize', fitHeader);

  // Keys for a touch screen, each a target big enough for a finger.
  for (const b of document.querySelectorAll('#touch-keys button')) {
    b.addEventListener('click', () => post(Number(b.dataset.key)));
  }

  // The choices of the list that waits, one button each beside the screen
  // where the pointer is a finger: a button is marked while pressed and
  // taken when let go on it (a finger that slides off takes nothing); the
  // one marked on the screen is marked here too.
  const choicesEl = $('choices');
  let choiceList = null, choiceMark = null;
  function offerChoices(list) {
    choiceList = list;
    choicesEl.replaceChildren();
    choicesEl.classList.toggle('idle', !list);
    if (!list) return;
    for (let i = 0; i < list.count; i++) {
      const col = list.x + i * list.dx, row = list.y + i * list.dy;
      if (row < 1 || row > ROWS || col < 1 || col > COLS) continue;
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.row = String(row);
      b.dataset.col = String(col);
      choicesEl.appendChild(b);
    }
    fitChoices();
    labelChoices();
    markChoices();
  }
  // Under the screen the list takes the rest of the window's height, so
  // that the page itself need not scroll to reach a choice; it scrolls
  // within that (three choices at least). Beside the screen its style does.
  const landscape = matchMedia('(orientation: landscape)');
  function fitChoices() {
    choicesEl.style.maxHeight = '';
    if (landscape.matches || getComputedStyle(choicesEl).display === 'none') return;
    const top = choicesEl.getBoundingClientRect().top + window.scrollY;
    choicesEl.style.maxHeight = Math.max(3 * 48, innerHeight - top - 8) + 'px';
  }
  window.addEventListener('resize', fitChoices);
  // Each choice's words are those of the screen after its marker, up to the
  // next choice of a list across a row, else to the end of the row.
  function labelChoices() {
    if (!choiceList) return;
    for (const b of choicesEl.children) {
      const row = Number(b.dataset.row), col = Number(b.dataset.col);
      const end = choiceList.dx > 0 ? Math.min(COLS, col - 1 + choiceList.dx) : COLS;
      const words = cellText(row - 1, col + 1, end).replace(/ +/g, ' ').replace(/^[\s\u3000]+|[\s\u3000]+$/gu, '');
      if (b.textContent !== words) b.textContent = words;
    }
  }
  function markChoices() {
    for (const b of choicesEl.children) {
      const on = choiceMark !== null && Number(b.dataset.row) === choiceMark.y && Number(b.dataset.col) === choiceMark.x;
      if (!on) {
        b.removeAttribute('aria-current');
        continue;
      }
      b.setAttribute('aria-current', 'true');
      // The marked choice is kept in sight where the list scrolls.
      const r = b.getBoundingClientRect(), box = choicesEl.getBoundingClientRect();
      if (box.height === 0) continue;
      if (r.top < box.top) choicesEl.scrollTop -= box.top - r.top;
      else if (r.bottom > box.bottom) choicesEl.scrollTop += r.bottom - box.bottom;
    }
  }
  const unpress = () => {
    for (const el of choicesEl.querySelectorAll('.pressed')) el.classList.remove('pressed');
    for (const row of rows) if (row !== pressed) row.classList.remove('pressed');
  };
  choicesEl.addEventListener('pointerdown', (e) => {
    const b = e.target.closest('button');
    if (!b || !state.running) return;
    b.classList.add('pressed');
    rows[Number(b.dataset.row) - 1].classList.add('pressed');
  });
  for (const type of ['pointerup', 'pointercancel', 'pointerout']) choicesEl.addEventListener(type, unpress);
  choicesEl.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || !choiceList) return;
    unpress();
    screenEl.focus({ preventScroll: true });
    post(TAP - Number(b.dataset.row));
  });

  // ---------------------------------------------------------------- files

  // The picked folder: a directory handle where the browser lets the page
  // write beside the data files, else the files picked, read only. What the
  // page wrote without a folder to write to stays offered until taken,
  // whatever is opened after.
  const folder = { dir: null, label: '', files: new Map(), pick: 0 };
  const written = [];  // { name, bytes, pick, label, taken, order }
  let writes = 0;

  function isDataFile(name) { return /\.eds$/i.test(name) && !name.startsWith('.'); }
  function dataFiles() {
    const enc = new TextEncoder();
    // By the bytes of their names, as the menu's search sorts them.
    return [...folder.files.keys()].filter(isDataFile).sort((a, b) => {
      const x = enc.encode(a), y = enc.encode(b);
      for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
      return x.length - y.length;
    });
  }

  function moduleFS() { return state.module ? state.module.FS : null; }

  function downloadLink(name, bytes, url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }))) {
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.textContent = name;
    return a;
  }

  function untaken() { return written.filter((w) => !w.taken); }

  function showDownloads() {
    const list = $('download-list');
    list.replaceChildren();
    const picks = new Set(written.map((w) => w.pick));
    for (const w of written) {
      const li = document.createElement('li');
      if (!w.url) w.url = URL.createObjectURL(new Blob([w.bytes], { type: 'application/octet-stream' }));
      const a = downloadLink(w.name, w.bytes, w.url);
      a.addEventListener('click', () => { w.taken = true; setTimeout(showDownloads, 0); });
      li.appendChild(a);
      const notes = [];
      if (picks.size > 1) notes.push(T('from', { f: w.label }));
      // A log older than its data file's last write tells of a file that is no more.
      const data = w.name.replace(/\.log$/i, '.eds');
      const newer = /\.log$/i.test(w.name) &&
        written.find((x) => x.pick === w.pick && x.name.toLowerCase() === data.toLowerCase() && x.order > w.order);
      if (newer) { notes.push(T('old', { d: newer.name })); li.className = 'old'; }
      if (w.taken) notes.push(T('taken'));
      if (notes.length) {
        const span = document.createElement('span');
        span.className = 'note';
        span.textContent = ' ' + notes.join(', ');
        li.appendChild(span);
      }
      list.appendChild(li);
    }
    $('downloads').hidden = written.length === 0;
  }

  $('download-all').addEventListener('click', () => {
    const names = new Map();
    const entries = [];
    for (const w of written) {
      let name = w.name;
      // The same name from two picks goes into the zip under its folder's name.
      if (names.has(name)) name = (w.label || 'pick' + w.pick) + '/' + w.name;
      names.set(name, true);
      entries.push([name, w.bytes]);
    }
    save('eck-written.zip', zip(entries));
    for (const w of written) w.taken = true;
    showDownloads();
  });

  // A zip of the files, stored as they are.
  function zip(entries) {
    const crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
    const crc = (b) => { let c = 0xFFFFFFFF; for (const x of b) c = crcTable[(c ^ x) & 0xFF] ^ (c >>> 8); return (c ^ 0xFFFFFFFF) >>> 0; };
    const enc = new TextEncoder();
    const parts = [], central = [];
    let offset = 0;
    for (const [name, bytes] of entries) {
      const n = enc.encode(name);
      const head = new DataView(new ArrayBuffer(30));
      const sum = crc(bytes);
      head.setUint32(0, 0x04034b50, true); head.setUint16(4, 20, true); head.setUint16(6, 0x0800, true);
      head.setUint32(14, sum, true); head.setUint32(18, bytes.length, true); head.setUint32(22, bytes.length, true);
      head.setUint16(26, n.length, true);
      const dir = new DataView(new ArrayBuffer(46));
      dir.setUint32(0, 0x02014b50, true); dir.setUint16(4, 20, true); dir.setUint16(6, 20, true); dir.setUint16(8, 0x0800, true);
      dir.setUint32(16, sum, true); dir.setUint32(20, bytes.length, true); dir.setUint32(24, bytes.length, true);
      dir.setUint16(28, n.length, true); dir.setUint32(42, offset, true);
      parts.push(new Uint8Array(head.buffer), n, bytes);
      central.push(new Uint8Array(dir.buffer), n);
      offset += 30 + n.length + bytes.length;
    }
    const size = central.reduce((s, p) => s + p.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true); end.setUint16(8, entries.length, true); end.setUint16(10, entries.length, true);
    end.setUint32(12, size, true); end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, new Uint8Array(end.buffer)]);
  }

  // Whether anything would be lost by leaving: text typed in the editor, or
  // files written here and not yet downloaded.
  function unsaved() { return untaken().length > 0 || (state.editing && editor.changed()); }
  function mayLeave() { return !unsaved() || window.confirm(T('unsavedLeave')); }
  window.addEventListener('beforeunload', (e) => {
    if (!unsaved()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  const host = {
    // Takes a file afresh from the folder: what is there now, edited since or
    // removed, is what the next read sees.
    async refresh(name) {
      if (!folder.dir || name.includes('/')) return;
      const FS = moduleFS();
      try {
        const handle = await folder.dir.getFileHandle(name);
        const file = await handle.getFile();
        const bytes = new Uint8Array(await file.arrayBuffer());
        folder.files.set(name, bytes);
        FS.writeFile(FOLDER + '/' + name, bytes);
      } catch (e) {
        if (e && e.name === 'NotFoundError') {
          folder.files.delete(name);
          try { FS.unlink(FOLDER + '/' + name); } catch (_) { /* not there either */ }
        }
      }
    },
    // Gives a file the module has just written to the folder; the reason it
    // could not be, or ''.
    async store(name) {
      const bytes = moduleFS().readFile(FOLDER + '/' + name);
      folder.files.set(name, bytes);
      if (!folder.dir) {
        const i = written.findIndex((w) => w.pick === folder.pick && w.name === name);
        if (i >= 0) {
          if (written[i].url) setTimeout(URL.revokeObjectURL, 60000, written[i].url);
          written.splice(i, 1);
        }
        written.push({ name, bytes, pick: folder.pick, label: folder.label, taken: false, order: ++writes });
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

  // Reads every file at once, a bounded number at a time.
  async function readAll(entries) {
    const out = new Array(entries.length);
    let next = 0;
    const worker = async () => {
      while (next < entries.length) {
        const i = next++;
        const [name, file] = entries[i];
        const f = typeof file.getFile === 'function' ? await file.getFile() : file;
        out[i] = [name, new Uint8Array(await f.arrayBuffer())];
      }
    };
    await Promise.all(Array.from({ length: Math.min(64, entries.length) }, worker));
    return out;
  }

  async function loadFolder(entries, dir, label) {
    const t0 = performance.now();
    try {
      const files = await readAll(entries);
      folder.dir = dir;
      folder.label = label;
      folder.files = new Map(files);
      folder.pick++;
    } catch (e) {
      page.error(T('loadFailed', { e: e && e.message ? e.message : String(e) }));
      return;
    }
    $('folder').textContent = label + (dir ? '' : ' ' + T('readOnly'));
    fitHeader();
    showDownloads();
    await startRun('');
    state.timings.load = performance.now() - t0;
  }

  async function openDirectoryHandle(dir) {
    const entries = [];
    for await (const [name, handle] of dir.entries()) {
      if (handle.kind === 'file') entries.push([name, handle]);
    }
    rememberFolder(dir);
    await loadFolder(entries, dir, dir.name);
  }

  // Files from a file input or a drop: a folder's own files (not those of
  // its subfolders), or files picked one by one.
  async function openFileList(list) {
    const entries = [];
    let label = '';
    for (const file of list) {
      const parts = (file.webkitRelativePath || file.name).split('/');
      if (parts.length > 2) continue;
      if (parts.length === 2) label = parts[0];
      entries.push([parts[parts.length - 1], file]);
    }
    await loadFolder(entries, null, label || T('files', { n: entries.length }));
  }

  // ---------------------------------------------------------------- the folder remembered

  // A folder picked with write access is kept between visits where the
  // browser can keep its handle; the next visit offers it again and the
  // browser asks the user for access anew.
  function database() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) { reject(new Error('no IndexedDB')); return; }
      const req = indexedDB.open('eck-page', 1);
      req.onupgradeneeded = () => req.result.createObjectStore('folder');
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
  }
  async function rememberFolder(dir) {
    try {
      const db = await database();
      db.transaction('folder', 'readwrite').objectStore('folder').put(dir, 'last');
    } catch (_) { /* a handle the browser cannot keep is simply not remembered */ }
  }
  async function offerRemembered() {
    let dir = null;
    try {
      const db = await database();
      dir = await new Promise((resolve) => {
        const req = db.transaction('folder').objectStore('folder').get('last');
        req.onsuccess = () => resolve(req.result || null);
        req.onerror = () => resolve(null);
      });
    } catch (_) { return; }
    if (!dir || typeof dir.requestPermission !== 'function') return;
    const button = $('reopen');
    button.textContent = T('remembered', { f: dir.name });
    button.hidden = false;
    fitHeader();
    button.onclick = async () => {
      if (!mayLeave()) return;
      try {
        if ((await dir.requestPermission({ mode: 'readwrite' })) === 'granted') await openDirectoryHandle(dir);
        else page.error(T('notGranted', { f: dir.name }));
      } catch (e) { page.error(String(e)); }
    };
  }

  // ---------------------------------------------------------------- drawing

  let lastCells = new Uint32Array(COLS * ROWS).fill(0xFFFFFFFF);
  let lastText = new Array(ROWS).fill('');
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

  // The text of columns from to end (from 1) of row r (from 0) as last
  // drawn, the frame's pieces as blanks.
  function cellText(r, from, end) {
    let text = '';
    for (let c = from - 1; c < end; c++) {
      const word = lastCells[r * COLS + c];
      if (word === 0xFFFFFFFF || ((word & COVERED) !== 0 && (word & WIDE) === 0 && c > 0)) continue;
      text += (word >>> 21) & 7 ? ' ' : String.fromCodePoint(word & CELL_CODE || 0x20);
    }
    return text;
  }

  function drawRow(r, cells) {
    const row = rows[r];
    row.textContent = '';
    let text = '';
    for (let c = 0; c < COLS; c++) {
      const word = cells[r * COLS + c];
      if ((word & COVERED) !== 0 && (word & WIDE) === 0 && c > 0) continue;
      const span = document.createElement('span');
      span.className = classOf(word);
      const ch = String.fromCodePoint(word & CELL_CODE || 0x20);
      span.textContent = ch;
      text += (word >>> 21) & 7 ? ' ' : ch;
      row.appendChild(span);
    }
    return text.replace(/[\s\u3000]+$/u, '');
  }

  // What a screen reader hears: each new line of text that was not on the
  // screen before (a finding, a prompt), and the marked choice.
  function announce(text) {
    if (!text.trim()) return;
    const p = document.createElement('p');
    p.textContent = text;
    announceEl.appendChild(p);
    while (announceEl.childElementCount > 20) announceEl.firstElementChild.remove();
  }

  function makePage(run) {
    const live = () => run === state.run;
    const never = () => new Promise(() => {});
    return {
      draw(view, cursorX, cursorY, cursorHidden, bells) {
        if (!live()) return;
        const cells = new Uint32Array(view);  // the module's memory may move
        const text = lastText.slice();
        for (let r = 0; r < ROWS; r++) {
          for (let c = 0; c < COLS; c++) {
            if (cells[r * COLS + c] !== lastCells[r * COLS + c]) { text[r] = drawRow(r, cells); break; }
          }
        }
        const before = new Set(lastText);
        for (let r = 0; r < ROWS; r++) {
          if (text[r] !== lastText[r]) {
            lines[r].textContent = text[r] || ' ';
            if (!before.has(text[r])) announce(text[r].trim());
          }
        }
        lastText = text;
        lastCells = cells;
        labelChoices();
        if (bells > lastBells) {
          screenEl.classList.add('bell');
          setTimeout(() => screenEl.classList.remove('bell'), 120);
        }
        lastBells = bells;
        state.draws++;
      },
      offerChoices(x, y, dx, dy, count) {
        if (!live()) return;
        choiceMark = null;
        offerChoices(count > 0 ? { x, y, dx, dy, count } : null);
      },
      markChoice(x, y) {
        if (!live()) return;
        choiceMark = { x, y };
        markChoices();
        for (const el of [...rows, ...lines]) el.removeAttribute('aria-current');
        marked = rows[y - 1] || null;
        if (marked) {
          marked.setAttribute('aria-current', 'true');
          lines[y - 1].setAttribute('aria-current', 'true');
          announce(lastText[y - 1].trim());
        }
      },
      waitEvent() {
        if (!live()) return never();
        if (events.length) return Promise.resolve(events.shift());
        state.waiting = true;
        return new Promise((resolve) => { waiter = resolve; });
      },
      peekEvent() { return live() && events.length ? events[0] : 0; },
      dropEvent() { if (live()) events.shift(); },
      yieldFrame() { return live() ? new Promise((resolve) => setTimeout(resolve, 0)) : never(); },
      refresh: (name) => (live() ? host.refresh(name) : never()),
      store: (name) => (live() ? host.store(name) : never()),
      edit: (name, text, log, message) => (live() ? editor.open(name, text, log, message) : never()),
      error(text) {
        if (!live()) return;
        page.error(text === 'eck: the run was ended with Ctrl-C' ? T('ctrlC') : text);
      },
      cString(text) {
        const M = state.module;
        const size = M.lengthBytesUTF8(text) + 1;
        const ptr = M._malloc(size);
        M.stringToUTF8(text, ptr, size);
        return ptr;
      },
    };
  }

  let marked = null;
  const page = {
    error(text) {
      const p = document.createElement('p');
      p.textContent = text;
      $('messages').appendChild(p);
    },
  };

  // ---------------------------------------------------------------- keys and taps

  let events = [];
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

  // Keys reach the run while the screen has the focus; Tab moves it on.
  screenEl.addEventListener('keydown', (e) => {
    if (state.editing || !state.running) return;
    if (e.metaKey || (e.ctrlKey && e.key !== 'c' && e.key !== 'C')) return;  // leave the browser's own keys alone
    // Ctrl-C with text of the screen selected copies it.
    if (e.ctrlKey && !window.getSelection().isCollapsed) return;
    const event = keyEvent(e);
    if (event === null) return;
    e.preventDefault();
    post(event);
  });

  // The selection copied as the rows of text it covers.
  document.addEventListener('copy', (e) => {
    const sel = window.getSelection();
    if (sel.isCollapsed || !screenEl.contains(sel.anchorNode)) return;
    const out = [];
    for (const row of rows) {
      if (!sel.containsNode(row, true)) continue;
      let t = '';
      for (const span of row.children) if (sel.containsNode(span, true)) t += span.textContent;
      out.push(t.replace(/\s+$/u, ''));
    }
    e.clipboardData.setData('text/plain', out.join('\n') + '\n');
    e.preventDefault();
  });

  // A tap marks the row it is on at once and is taken when the finger or
  // button is let go on the same row; moving off the row takes nothing.
  let pressed = null;
  gridEl.addEventListener('pointerdown', (e) => {
    const row = e.target.closest('.row');
    if (!row || !state.running) return;
    pressed = row;
    row.classList.add('pressed');
  });
  const release = (e) => {
    const row = pressed;
    pressed = null;
    if (!row) return;
    row.classList.remove('pressed');
    if (e.type === 'pointerup' && document.elementFromPoint(e.clientX, e.clientY)?.closest('.row') === row && state.running) {
      screenEl.focus();
      post(TAP - Number(row.dataset.row));
    }
  };
  document.addEventListener('pointerup', release);
  document.addEventListener('pointercancel', release);
  gridEl.addEventListener('pointerleave', () => { if (pressed) { pressed.classList.remove('pressed'); pressed = null; } });

  // ---------------------------------------------------------------- the editor

  // A file longer than WINDOW lines is edited a window of lines at a time
  // (the text box lays out every line it holds, which for a long file takes
  // seconds); the lines outside the window wait in a list.
  const WINDOW = 10000;
  const behind = () => [$('bar'), $('main')];
  const editor = {
    el: $('editor'),
    resolve: null,
    shown: '',
    lines: [],
    start: 0,
    size: 0,
    open(name, text, log, message) {
      try {
        $('editor-title').textContent = name;
        this.shown = text;
        this.lines = text.split('\n');
        this.start = 0;
        this.size = 0;
        this.log(log);
        $('editor-message').textContent = message;
        this.marks = new Set(findingLines(name));
        this.el.hidden = false;
        for (const el of behind()) el.inert = true;
        this.show(0);
        $('editor-text').focus();
        $('editor-text').setSelectionRange(0, 0);
        state.editing = true;
        return new Promise((resolve) => { this.resolve = resolve; });
      } catch (e) {
        this.el.hidden = true;
        for (const el of behind()) el.inert = false;
        page.error(T('editorFailed', { e: e && e.message ? e.message : String(e) }));
        return Promise.resolve(null);
      }
    },
    // The window's lines, as the user left them, back into the list.
    sync() {
      const now = $('editor-text').value.split('\n');
      this.lines = this.lines.slice(0, this.start).concat(now, this.lines.slice(this.start + this.size));
      this.size = now.length;
    },
    show(start) {
      if (this.size) this.sync();
      const area = $('editor-text');
      this.start = Math.max(0, Math.min(start, this.lines.length - 1));
      const end = Math.min(this.lines.length, this.start + WINDOW);
      this.size = end - this.start;
      area.value = this.lines.slice(this.start, end).join('\n');
      area.scrollTop = 0;
      const windowed = this.lines.length > WINDOW;
      $('editor-window').hidden = !windowed;
      if (windowed) {
        // The empty text after the last line end is no line of the file.
        const n = this.lines.length - (this.lines[this.lines.length - 1] === '' ? 1 : 0);
        $('editor-range').textContent = T('range', { a: this.start + 1, b: Math.min(end, n), n });
        $('editor-previous').disabled = this.start === 0;
        $('editor-next').disabled = end >= this.lines.length;
      }
      this.count = -1;
      this.gutter();
    },
    text() {
      this.sync();
      return this.lines.join('\n');
    },
    changed() { return this.text() !== this.shown; },
    // The log, a line at a time: a line about a line of the file takes the
    // editor there.
    log(text) {
      const pre = $('editor-log');
      pre.replaceChildren();
      for (const line of text.split(/\r?\n/)) {
        const m = /^\s*(\d+)\s*行/.exec(line);
        if (m) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'log-line';
          b.textContent = line;
          b.addEventListener('click', () => this.goTo(Number(m[1])));
          pre.append(b, '\n');
        } else if (line) {
          pre.append(line + '\n');
        }
      }
    },
    // Line n of the file (from 1) selected and scrolled to.
    goTo(n) {
      if (n < this.start + 1 || n > this.start + this.size) this.show(Math.floor((n - 1) / WINDOW) * WINDOW);
      const area = $('editor-text');
      const v = area.value;
      let at = 0;
      for (let i = this.start + 1; i < n; i++) {
        at = v.indexOf('\n', at) + 1;
        if (at === 0) return;
      }
      const end = v.indexOf('\n', at);
      area.focus();
      area.setSelectionRange(at, end < 0 ? v.length : end);
      const lh = parseFloat(getComputedStyle(area).lineHeight) || 20;
      area.scrollTop = Math.max(0, (n - this.start - 3) * lh);
    },
    // The line numbers beside the text, those the log names marked: the
    // numbers between marks go in as one text each.
    gutter() {
      const v = $('editor-text').value;
      let count = 1;
      for (let i = v.indexOf('\n'); i >= 0; i = v.indexOf('\n', i + 1)) count++;
      if (count === this.count) return;
      this.count = count;
      const g = $('editor-gutter');
      g.textContent = '';
      let run = [];
      for (let i = this.start + 1; i <= this.start + count; i++) {
        if (this.marks.has(i)) {
          if (run.length) g.append(run.join('\n') + '\n');
          run = [];
          const s = document.createElement('span');
          s.className = 'mark';
          s.textContent = String(i);
          g.append(s, '\n');
        } else {
          run.push(String(i));
        }
      }
      if (run.length) g.append(run.join('\n') + '\n');
    },
    finish(saved) {
      this.el.hidden = true;
      for (const el of behind()) el.inert = false;
      state.editing = false;
      this.lines = [];
      screenEl.focus();
      const r = this.resolve;
      this.resolve = null;
      if (r) r(saved);
    },
    close() {
      if (this.changed() && !window.confirm(T('discard'))) return;
      this.finish(null);
    },
  };
  $('editor-text').addEventListener('input', () => editor.gutter());
  $('editor-text').addEventListener('scroll', () => { $('editor-gutter').scrollTop = $('editor-text').scrollTop; });
  $('editor-save').addEventListener('click', () => editor.finish(editor.text()));
  $('editor-previous').addEventListener('click', () => editor.show(editor.start - WINDOW));
  $('editor-next').addEventListener('click', () => editor.show(editor.start + editor.size));
  $('editor-go').addEventListener('submit', (e) => {
    e.preventDefault();
    const n = Number($('editor-line').value);
    if (n >= 1) editor.goTo(Math.min(n, editor.lines.length));
  });
  $('editor-close').addEventListener('click', () => editor.close());
  editor.el.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { e.preventDefault(); editor.close(); }
  });

  // ---------------------------------------------------------------- the view of every file

  // The check of every file runs in a module of its own, which writes no
  // file. Its folder holds the folder's files as the page holds them,
  // shared with it, not copied: before each call a file is put there only
  // where the page has taken it in or it has changed since, and taken out
  // where the page no longer holds it.
  const linted = new Map();  // name: the bytes the module's folder holds
  function lintModule() {
    const M = state.lint;
    const FS = M.FS;
    try { FS.mkdir(FOLDER); } catch (_) { /* made before */ }
    FS.chdir(FOLDER);
    for (const n of linted.keys()) {
      if (folder.files.has(n)) continue;
      FS.unlink(FOLDER + '/' + n);
      linted.delete(n);
    }
    for (const [n, bytes] of folder.files) {
      if (linted.get(n) === bytes) continue;
      FS.writeFile(FOLDER + '/' + n, bytes, { canOwn: true });
      linted.set(n, bytes);
    }
    return M;
  }

  function findingLines(name) {
    const M = lintModule();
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
    const M = lintModule();
    const ptr = M._eck_lint(sarif ? 1 : 0);
    const text = M.UTF8ToString(ptr);
    M._free(ptr);
    const cut = text.lastIndexOf('\n', text.length - 2);
    return { report: text.slice(0, cut), summary: text.slice(cut + 1).trim() };
  }

  // Every file of the folder taken afresh: those it holds now, and those
  // the page holds that have gone from it since.
  async function refreshAll() {
    if (!folder.dir) return;
    const found = new Set(folder.files.keys());
    for await (const [name, handle] of folder.dir.entries()) if (handle.kind === 'file') found.add(name);
    const names = [...found];
    let next = 0;
    await Promise.all(Array.from({ length: Math.min(64, names.length) }, async () => {
      while (next < names.length) await host.refresh(names[next++]);
    }));
  }

  let reportFiles = [];
  function showReport(json, summary) {
    reportFiles = JSON.parse(json).files.map((f, i) => ({ ...f, index: i,
      errors: f.findings.filter((x) => !x.warning).length + (f.readable ? 0 : 1),
      warnings: f.findings.filter((x) => x.warning).length }));
    $('lint-summary').textContent = summary;
    $('lint-tools').hidden = false;
    listReport();
  }

  // The files of the last check as listed: all of them where there are
  // few; where there are many, those in view and a screenful on either
  // side, between two spacers that stand for the others at their heights
  // (measured once drawn, else reckoned from their rows), so that ten
  // thousand files do not make ten thousand blocks of the page. Printing
  // draws them all.
  const DRAW_ALL = 100;
  const listing = { files: [], first: 0, last: -1, all: false, base: 48, row: 21, measured: false, frame: 0 };

  function fileBlock(file) {
    const block = document.createElement('div');
    block.className = 'file';
    const h = document.createElement('h3');
    h.textContent = file.path + (file.readable ? '' : ' ' + T('notReadable'));
    const counts = document.createElement('p');
    counts.className = 'counts';
    const clean = file.readable && file.findings.length === 0 && file.messages.length === 0;
    counts.textContent = clean ? T('ok') : T('errorsWarnings', { e: file.errors, w: file.warnings });
    if (clean) counts.classList.add('ok');
    block.appendChild(h);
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
    block.append(table, counts);
    return block;
  }

  const heightOf = (file) => file.height || listing.base + (file.findings.length + file.messages.length) * listing.row;

  function listReport() {
    const filter = $('lint-filter').value.toLowerCase();
    const files = reportFiles.filter((f) => f.path.toLowerCase().includes(filter));
    if ($('lint-sort').value === 'count')
      files.sort((a, b) => (b.errors - a.errors) || (b.warnings - a.warnings) || (a.index - b.index));
    for (const f of listing.files) f.block = null;
    listing.files = files;
    listing.first = 0;
    listing.last = -1;
    $('lint-list').replaceChildren();
    drawListing();
  }

  function drawListing() {
    const list = $('lint-list');
    const files = listing.files;
    if ($('all-view').hidden) return;
    let first = 0, last = files.length - 1, above = 0, below = 0;
    if (files.length > DRAW_ALL && !listing.all) {
      // From a screen above the window to a screen below it, in the list's
      // own reckoning: the files drawn are those from the first that ends
      // below from (else the last file) to the last that starts above to
      // (at least the first drawn); the spacers take the heights of the
      // files before them and after them.
      const top = list.getBoundingClientRect().top;
      const from = -top - innerHeight, to = -top + 2 * innerHeight;
      first = -1;
      let y = 0;
      for (let i = 0; i < files.length; i++) {
        const h = heightOf(files[i]);
        if (first < 0 && (y + h > from || i === files.length - 1)) { first = i; above = y; }
        if (first >= 0) {
          if (i === first || y < to) last = i;
          else below += h;
        }
        y += h;
      }
    }
    if (first === listing.first && last === listing.last) return;
    for (let i = listing.first; i <= listing.last && i < files.length; i++) if (i < first || i > last) files[i].block = null;
    listing.first = first;
    listing.last = last;
    const blocks = [];
    for (let i = first; i <= last; i++) blocks.push(files[i].block || (files[i].block = fileBlock(files[i])));
    const spacer = (h) => {
      const d = document.createElement('div');
      d.className = 'spacer';
      d.setAttribute('aria-hidden', 'true');
      d.style.height = h + 'px';
      return d;
    };
    list.replaceChildren(spacer(above), ...blocks, spacer(below));
    for (let i = first; i <= last; i++) {
      const f = files[i];
      f.height = f.block.offsetHeight;
      // The heights reckoned for files not yet drawn, from the first drawn
      // file with rows.
      const rows = f.findings.length + f.messages.length;
      if (!listing.measured && rows > 0) {
        const table = f.block.querySelector('table').offsetHeight;
        listing.row = table / rows;
        listing.base = f.height - table;
        listing.measured = true;
      }
    }
  }
  const redrawListing = () => {
    if (listing.frame || listing.files.length <= DRAW_ALL) return;
    listing.frame = requestAnimationFrame(() => { listing.frame = 0; drawListing(); });
  };
  window.addEventListener('scroll', redrawListing, { passive: true });
  window.addEventListener('resize', redrawListing);
  window.addEventListener('beforeprint', () => { listing.all = true; drawListing(); });
  window.addEventListener('afterprint', () => { listing.all = false; drawListing(); });
  $('lint-filter').addEventListener('input', listReport);
  $('lint-sort').addEventListener('change', listReport);

  $('lint-run').addEventListener('click', async () => {
    if (!state.module || !state.loaded) return;
    const t0 = performance.now();
    await refreshAll();
    const t1 = performance.now();
    const { report, summary } = lintReport(false);
    const t2 = performance.now();
    lastReport = report;
    showReport(report, summary);
    state.timings.lint = { refresh: t1 - t0, check: t2 - t1, list: performance.now() - t2 };
    $('save-json').disabled = false;
    $('save-sarif').disabled = false;
  });

  function save(name, data) {
    const a = downloadLink(name, data instanceof Blob ? data : new TextEncoder().encode(data));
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
    else drawListing();
  }
  $('show-check').addEventListener('click', () => showView(false));
  $('show-all').addEventListener('click', () => showView(true));

  // ---------------------------------------------------------------- the run

  const state = { module: null, lint: null, vector: false, fresh: false, running: false, loaded: false, waiting: false, editing: false,
    draws: 0, runs: 0, run: 0, ended: null, timings: {} };

  // Each run has a module of its own, made afresh: a run that is left for
  // another never comes back to the page.
  async function newModule() {
    const run = ++state.run;
    const p = makePage(run);
    const M = await createEckModule({ page: p, print: () => {}, printErr: () => {} });
    M.page = p;
    return M;
  }

  function showFileChoice() {
    const data = dataFiles();
    const many = $('many-files');
    many.hidden = data.length <= MENU_FILES;
    if (!many.hidden) {
      $('many-text').textContent = T('many', { n: data.length, m: MENU_FILES });
      const select = $('file-choice');
      select.replaceChildren();
      for (const name of data) {
        const o = document.createElement('option');
        o.value = o.textContent = name;
        select.appendChild(o);
      }
    }
    $('no-files').hidden = data.length > 0;
    $('no-files').textContent = data.length ? '' : T('none', { f: folder.label });
  }

  async function startRun(name) {
    state.running = false;
    events = [];
    waiter = null;
    if (!state.fresh) state.module = await newModule();
    state.fresh = false;
    const M = state.module;
    const FS = M.FS;
    FS.mkdir(FOLDER);
    // The module's files are the page's own bytes, not copies of them: a
    // file the run writes is made anew beside the old one and put at its
    // name, and every file it writes is given back to the page (store) as
    // soon as it is closed.
    for (const [n, bytes] of folder.files) FS.writeFile(FOLDER + '/' + n, bytes, { canOwn: true });
    FS.chdir(FOLDER);
    lastCells = new Uint32Array(COLS * ROWS).fill(0xFFFFFFFF);
    lastText = new Array(ROWS).fill('');
    marked = null;
    choiceMark = null;
    offerChoices(null);
    $('messages').replaceChildren();
    showFileChoice();
    state.loaded = true;
    state.running = true;
    state.waiting = false;
    state.runs++;
    $('hint').hidden = true;
    showView(false);
    const run = state.run;
    state.ended = M.ccall('eck_run', null, ['string'], [name], { async: true }).then(
      () => {},
      (e) => { if (!(e && e.name === 'ExitStatus') && run === state.run) page.error(String(e)); })
      .then(() => {
        if (run !== state.run) return;
        state.running = false;
        offerChoices(null);
        page.error(T('ended'));
      });
  }

  $('check-chosen').addEventListener('click', () => startRun($('file-choice').value));

  const canPickDirectory = typeof window.showDirectoryPicker === 'function';
  $('pick').hidden = !canPickDirectory;
  document.body.classList.toggle('no-picker', !canPickDirectory);
  fitHeader();
  $('pick').addEventListener('click', async () => {
    if (!mayLeave()) return;
    try {
      await openDirectoryHandle(await window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (e) {
      if (!(e && e.name === 'AbortError')) page.error(String(e));
    }
  });
  // The inputs stay hidden; their buttons open them, after asking.
  for (const [button, input] of [['open-folder', 'pick-folder'], ['open-files', 'pick-files']]) {
    $(button).addEventListener('click', () => { if (mayLeave()) $(input).click(); });
    // The input lets go of the files once they are taken (each holds on to
    // what the browser keeps for it), and the same folder can be picked
    // again.
    $(input).addEventListener('change', (e) => {
      const files = [...e.target.files];
      e.target.value = '';
      if (files.length) openFileList(files);
    });
  }

  // ---------------------------------------------------------------- drag and drop

  // A dropped folder's own files (not those of its subfolders), through the
  // handles of the dropped items where the browser gives them: a page opened
  // from disk cannot read a folder's entries (webkitGetAsEntry), which
  // browsers without handles read instead. Null when no item has a handle.
  async function droppedHandles(promises) {
    const files = [];
    let label = '', any = false;
    for (const promise of promises) {
      const handle = promise ? await promise.catch(() => null) : null;
      if (!handle) continue;
      any = true;
      if (handle.kind === 'directory') {
        label = handle.name;
        for await (const [name, child] of handle.entries()) if (child.kind === 'file') files.push([name, child]);
      } else {
        files.push([handle.name, handle]);
      }
    }
    return any ? { files, label } : null;
  }
  async function droppedFiles(items) {
    const files = [];
    let label = '';
    const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));
    for (const entry of items) {
      if (!entry) continue;
      if (entry.isDirectory) {
        label = entry.name;
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
          if (!batch.length) break;
          for (const e of batch) if (e.isFile) files.push([e.name, await fileOf(e)]);
        }
      } else if (entry.isFile) {
        files.push([entry.name, await fileOf(entry)]);
      }
    }
    return { files, label };
  }
  document.addEventListener('dragover', (e) => {
    if (state.editing || !e.dataTransfer || ![...e.dataTransfer.types].includes('Files')) return;
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) document.body.classList.remove('dropping'); });
  document.addEventListener('drop', async (e) => {
    document.body.classList.remove('dropping');
    if (state.editing || !e.dataTransfer) return;
    e.preventDefault();
    // The items are readable only while the drop is handled: their handles
    // and entries are asked for at once.
    const items = [...e.dataTransfer.items].filter((i) => i.kind === 'file');
    const handles = items.map((i) => (typeof i.getAsFileSystemHandle === 'function' ? i.getAsFileSystemHandle() : null));
    const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    const plain = [...e.dataTransfer.files];
    if (!mayLeave()) return;
    try {
      const dropped = (await droppedHandles(handles)) || (entries.some(Boolean) ? await droppedFiles(entries) : null);
      if (dropped) await loadFolder(dropped.files, null, dropped.label || T('files', { n: dropped.files.length }));
      else await openFileList(plain);
    } catch (err) {
      page.error(T('loadFailed', { e: err && err.message ? err.message : String(err) }));
    }
  });

  window.addEventListener('error', (e) => page.error(T('failed', { e: e.message })));
  window.addEventListener('unhandledrejection', (e) => page.error(T('failed', { e: String(e.reason) })));

  // What the tests look at: the cell words last drawn, and whether the run
  // waits for the user.
  window.eckPage = {
    status: () => ({ running: state.running, loaded: state.loaded, waiting: state.waiting && events.length === 0,
      editing: state.editing, draws: state.draws, runs: state.runs, vector: state.vector }),
    words: () => Array.from(lastCells),
    // How long the last opening and the last check of every file took (ms).
    timings: () => state.timings,
    // The bytes of the modules' memories.
    memory: () => (state.module ? state.module.HEAP8.length : 0) + (state.lint ? state.lint.HEAP8.length : 0),
    openDirectoryHandle,
    openFileList,
    written: () => Object.fromEntries(written.filter((w) => w.pick === folder.pick).map((w) => [w.name, Array.from(w.bytes)])),
  };

  // The check of every file comes built with WebAssembly's vector
  // instructions, which most browsers run, and without, for those that do
  // not: a module of one function that uses one of them is valid only where
  // they are run.
  const VECTOR_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
    65, 0, 253, 15, 11]);
  state.vector = WebAssembly.validate(VECTOR_PROBE);
  const createLint = state.vector ? createEckLint_vector : createEckLint_plain;
  Promise.all([newModule(), createLint({ print: () => {}, printErr: () => {} })]).then(([M, L]) => {
    state.module = M;
    state.lint = L;
    state.fresh = true;
    document.body.dataset.ready = 'true';
    offerRemembered();
  });
})();
