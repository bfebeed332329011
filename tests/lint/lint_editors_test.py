#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The editors themselves with the README's set-ups: neovim's own client on
the language server, vim with ALE on the standard input route, vim's :make,
Emacs with eglot. Each runs without a terminal and without standard input."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ECK_LINT = os.path.abspath(os.environ.get("ECK_LINT", "eck-lint"))
SOURCE = os.environ.get("ECK_SOURCE_DIR", ".")
ALE = "/usr/share/vim-ale"


def readme_block(section, lang):
    """The first ```lang block under the README's ### section."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    part = text[text.index("### " + section + "\n"):]
    m = re.search(r"```" + lang + r"\n(.*?)```", part, re.S)
    return m.group(1)


def record(code, question, choices, answer, about):
    return [code, question, choices, answer, about]


# A drill with a question of 30 kanji (60 Shift-JIS bytes, 90 in UTF-8) and
# one fault, on a line with kanji: the sentence's end mark glued to its
# last word. Written as the original machine writes it: Shift-JIS, CR LF.
KANJI30 = "漢字" * 15
LINES = ["漢字の問題", "漢字 2", "1", "読み",
         *record("0 0", KANJI30, "かんじ かな", "@かんじ", "三十字の設問"),
         *record("0 2", "「これは山田さんのペンです」を英語に", "", "This is 山田's pen.", "文末")]
FAULT_LINE = 13  # from 1
DRILL = ("\r\n".join(LINES) + "\r\n").encode("cp932")
FIXED = DRILL.replace("山田's pen.".encode("cp932"), "山田's pen .".encode("cp932"))

NVIM_DRIVER = r"""
local out = vim.env.ECK_OUT
local function dump(name)
  local items = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do
    table.insert(items, { lnum = d.lnum, col = d.col, end_col = d.end_col, code = d.code })
  end
  local f = io.open(out .. "/" .. name .. ".json", "w")
  f:write(vim.fn.json_encode({ items = items, fenc = vim.bo.fileencoding, ff = vim.bo.fileformat }))
  f:close()
end
vim.wait(30000, function() return #vim.diagnostic.get(0) > 0 end, 20)
dump("before")
local d = vim.diagnostic.get(0)[1]
if d then
  vim.api.nvim_win_set_cursor(0, { d.lnum + 1, d.col })
  local params = vim.lsp.util.make_range_params()
  params.context = { diagnostics = {}, only = { "quickfix" } }
  local results = vim.lsp.buf_request_sync(0, "textDocument/codeAction", params, 20000) or {}
  for id, r in pairs(results) do
    for _, a in ipairs(r.result or {}) do
      vim.lsp.util.apply_workspace_edit(a.edit, vim.lsp.get_client_by_id(id).offset_encoding)
      break
    end
  end
  vim.cmd("write")
  vim.wait(30000, function() return #vim.diagnostic.get(0) == 0 end, 20)
end
dump("after")
vim.cmd("qa!")
"""

ALE_DRIVER = r"""
let g:ale_enabled = 1
let g:ale_lint_on_enter = 0
let g:ale_set_loclist = 0
let g:ale_set_quickfix = 0
let g:ale_echo_cursor = 0
let g:eck_done = 0
autocmd User ALELintPost let g:eck_done = 1
ALELint
let s:waited = 0
while !g:eck_done && s:waited < 300
  sleep 100m
  let s:waited += 1
endwhile
call writefile([json_encode({'done': g:eck_done, 'fenc': &fileencoding,
\ 'items': map(copy(ale#engine#GetLoclist(bufnr(''))), {_, v -> {'lnum': v.lnum, 'text': v.text}})})],
\ $ECK_OUT . '/ale.json')
qa!
"""

EMACS_DRIVER = r"""
(require 'package)
(package-initialize)
(require 'json)
(load (getenv "ECK_EMACS_INIT") nil t)
(require 'eglot)
(defun eck-wait (done)
  (let ((n 0))
    (while (and (< n 300) (not (funcall done)))
      (accept-process-output nil 0.1)
      (setq n (1+ n)))))
(defun eck-dump (name)
  (let ((data (list (cons 'coding (symbol-name (coding-system-base buffer-file-coding-system)))
                   (cons 'eol (coding-system-eol-type buffer-file-coding-system))
                   (cons 'items
                         (vconcat
                          (mapcar (lambda (d)
                                    (let ((beg (flymake-diagnostic-beg d)) (end (flymake-diagnostic-end d)))
                                      (list (cons 'line (line-number-at-pos beg))
                                            (cons 'col (save-excursion (goto-char beg) (- beg (line-beginning-position))))
                                            (cons 'len (- end beg))
                                            (cons 'text (flymake-diagnostic-text d)))))
                                  (flymake-diagnostics)))))))
    (with-temp-file (expand-file-name name (getenv "ECK_OUT"))
      (insert (json-encode data)))))
(find-file (getenv "ECK_DRILL"))
(run-hooks 'post-command-hook)
(eck-wait (lambda () (eglot-current-server)))
(flymake-start)
(eck-wait (lambda () (flymake-diagnostics)))
(eck-dump "before.json")
(let ((d (car (flymake-diagnostics))))
  (when d
    (goto-char (flymake-diagnostic-beg d))
    (let ((action (car (eglot-code-actions (point) (point) "quickfix"))))
      (when action (eglot--apply-workspace-edit (plist-get action :edit))))
    (save-buffer)
    (flymake-start)
    (eck-wait (lambda () (null (flymake-diagnostics))))))
(eck-dump "after.json")
(kill-emacs 0)
"""


# :make on the drill, then the first finding opened from the quickfix list.
VIM_MAKE_DRIVER = r"""
silent make
silent! cfirst
let s:items = map(getqflist(), {_, i -> {'lnum': i.lnum, 'text': i.text}})
call writefile([json_encode({'items': s:items, 'fenc': &fileencoding, 'line': getline('.')})],
\ $ECK_OUT . '/make.json')
qa!
"""


def have_eglot():
    if not shutil.which("emacs"):
        return False
    r = subprocess.run(["emacs", "--batch", "-q", "--eval", "(progn (package-initialize) (require 'eglot))"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return r.returncode == 0


class Editors(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-editors.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.drill = os.path.join(self.dir, "sp ace.eds")
        with open(self.drill, "wb") as f:
            f.write(DRILL)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                        XDG_STATE_HOME=os.path.join(self.home, ".local/state"),
                        PATH=os.path.dirname(ECK_LINT) + os.pathsep + os.environ.get("PATH", ""),
                        ECK_OUT=self.dir, LC_ALL="C.UTF-8", TERM="dumb")

    def run_editor(self, args, timeout=120):
        return subprocess.run(args, cwd=self.dir, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def read_json(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return json.load(f)

    @unittest.skipUnless(shutil.which("nvim"), "neovim is not installed")
    def test_neovim_shows_the_findings_and_applies_a_quick_fix(self):
        init = self.write("init.lua", readme_block("neovim", "lua"))
        driver = self.write("drive.lua", NVIM_DRIVER)
        r = self.run_editor(["nvim", "--headless", "-i", "NONE", "-n", "-u", init, "-c", "luafile " + driver,
                             self.drill])
        before = self.read_json("before.json")
        self.assertEqual((before["fenc"], before["ff"]), ("cp932", "dos"), r.stderr)
        # The finding is on the last word; neovim gives its columns in the
        # bytes of its own UTF-8 line.
        line = LINES[FAULT_LINE - 1]
        col = len(line[:line.index("pen.")].encode("utf-8"))
        self.assertEqual(before["items"], [{"lnum": FAULT_LINE - 1, "col": col, "end_col": col + 4, "code": "E723"}])
        self.assertEqual(self.read_json("after.json")["items"], [])
        with open(self.drill, "rb") as f:
            self.assertEqual(f.read(), FIXED)
        r = subprocess.run([ECK_LINT, "--no-log", self.drill], capture_output=True)
        self.assertEqual((r.returncode, r.stdout), (0, b""))

    @unittest.skipUnless(os.path.isdir(ALE) and shutil.which("vim"), "vim with ALE is not installed")
    def test_vim_ale_gives_no_false_finding_by_either_route(self):
        good = DRILL.replace("山田's pen.".encode("cp932"), "山田's pen .".encode("cp932"))
        block = readme_block("vim with ALE", "vim")
        driver = self.write("drive.vim", ALE_DRIVER)
        # The standard input route, as the README sets it, then the
        # language server in its place.
        for linter in ("eck_lint", "eck_lsp"):
            with self.subTest(linter=linter):
                vimrc = self.write("vimrc", "set nocompatible\nset runtimepath^=" + ALE + "\nfiletype plugin on\n"
                                   "runtime plugin/ale.vim\n" + block.replace("['eck_lint']", "['%s']" % linter))
                with open(self.drill, "wb") as f:
                    f.write(good)
                self.run_editor(["vim", "-N", "-X", "-n", "-i", "NONE", "-u", vimrc, "-c", "source " + driver,
                                 self.drill])
                out = self.read_json("ale.json")
                self.assertEqual((out["done"], out["fenc"]), (1, "cp932"))
                self.assertEqual(out["items"], [])
                # The same route finds the real fault, at its line.
                with open(self.drill, "wb") as f:
                    f.write(DRILL)
                self.run_editor(["vim", "-N", "-X", "-n", "-i", "NONE", "-u", vimrc, "-c", "source " + driver,
                                 self.drill])
                out = self.read_json("ale.json")
                self.assertEqual([i["lnum"] for i in out["items"]], [FAULT_LINE], out)
                self.assertIn("文末のマークは１トークンにしてください", out["items"][0]["text"])

    @unittest.skipUnless(shutil.which("vim"), "vim is not installed")
    def test_vim_make_lists_the_finding_and_opens_the_drill_as_shift_jis(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"```vim\n(.*?)```", text[text.index("**vim**: `:make`"):], re.S).group(1)
        self.assertIn("fileencodings", block)
        vimrc = self.write("vimrc", "set nocompatible\n" + block)
        driver = self.write("drive.vim", VIM_MAKE_DRIVER)
        self.run_editor(["vim", "-N", "-X", "-n", "-i", "NONE", "-u", vimrc, "-es", "-S", driver, self.drill])
        out = self.read_json("make.json")
        self.assertEqual([i["lnum"] for i in out["items"]], [FAULT_LINE], out)
        self.assertIn("文末のマークは１トークンにしてください", out["items"][0]["text"])
        # The finding's file, opened from the list, reads as the drill.
        self.assertEqual((out["fenc"], out["line"]), ("cp932", LINES[FAULT_LINE - 1]))

    @unittest.skipUnless(have_eglot(), "Emacs with eglot is not installed")
    def test_emacs_eglot_shows_the_findings_and_applies_a_quick_fix(self):
        subprocess.run(["git", "init", "-q", self.dir], check=True)  # a project for eglot
        self.env["ECK_EMACS_INIT"] = self.write("init.el", readme_block("Emacs with eglot", "elisp"))
        self.env["ECK_DRILL"] = self.drill
        driver = self.write("drive.el", EMACS_DRIVER)
        r = self.run_editor(["emacs", "--batch", "-q", "-l", driver])
        before = self.read_json("before.json")
        self.assertEqual((before["coding"], before["eol"]), ("japanese-cp932", 1), r.stderr)
        line = LINES[FAULT_LINE - 1]
        self.assertEqual([(i["line"], i["col"], i["len"]) for i in before["items"]],
                         [(FAULT_LINE, line.index("pen."), 4)], r.stderr)
        self.assertIn("E723", before["items"][0]["text"])
        self.assertEqual(self.read_json("after.json")["items"], [])
        with open(self.drill, "rb") as f:
            self.assertEqual(f.read(), FIXED)


if __name__ == "__main__":
    unittest.main()
