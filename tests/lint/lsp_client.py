# SPDX-License-Identifier: MIT
"""A small scripted client of eck-lint --lsp over pipes, for the tests."""
import json
import os
import select
import subprocess
import time


class Client:
    def __init__(self, program, cwd=None):
        """program: the server's program, or a list of words that start it."""
        words = list(program) if isinstance(program, (list, tuple)) else [program]
        self.proc = subprocess.Popen(words + ["--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd)
        self.buf = b""
        self.next_id = 1
        self.notes = []  # notifications not yet taken

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, msg):
        body = json.dumps(msg, ensure_ascii=False).encode("utf-8")
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def read(self, timeout=20):
        """The next message from the server, or None when none comes in time."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while True:
            end = self.buf.find(b"\r\n\r\n")
            if end >= 0:
                head = self.buf[:end].decode("ascii")
                length = int(head.split("Content-Length:")[1].split("\r\n")[0])
                if len(self.buf) >= end + 4 + length:
                    body = self.buf[end + 4:end + 4 + length]
                    self.buf = self.buf[end + 4 + length:]
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return None
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            self.buf += chunk

    def request(self, method, params, timeout=20):
        rid = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": rid, "method": method, "params": params})
        while True:
            m = self.read(timeout)
            if m is None:
                raise AssertionError("no answer to " + method)
            if m.get("id") == rid and "method" not in m:
                return m
            self.notes.append(m)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, uri, timeout=20):
        """The next diagnostics published for uri."""
        for i, m in enumerate(self.notes):
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                del self.notes[i]
                return m["params"]
        while True:
            m = self.read(timeout)
            if m is None:
                return None
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                return m["params"]
            self.notes.append(m)

    def initialize(self, encodings=None):
        caps = {}
        if encodings is not None:
            caps = {"general": {"positionEncodings": encodings}}
        # The first answer waits for the program's start too, which under
        # Wine on a busy machine takes many seconds.
        r = self.request("initialize", {"processId": None, "rootUri": None, "capabilities": caps}, timeout=60)
        self.notify("initialized", {})
        return r

    def close(self):
        """shutdown and exit; the server's exit status."""
        r = self.request("shutdown", None)
        assert r.get("result", "missing") is None, r
        self.notify("exit", None)
        self.proc.stdin.close()
        return self.proc.wait(timeout=20)


def offset(text, pos, encoding):
    """The index in text of an LSP position in the given encoding."""
    lines = text.split("\n")
    at = sum(len(l) + 1 for l in lines[:pos["line"]])
    line = lines[pos["line"]] if pos["line"] < len(lines) else ""
    units = 0
    for i, ch in enumerate(line):
        if units >= pos["character"]:
            return at + i
        units += len(ch.encode("utf-16-le")) // 2 if encoding == "utf-16" else len(ch.encode("utf-8"))
    return at + len(line)


def apply_edits(text, edits, encoding):
    """The text with the TextEdits made, from the last to the first."""
    spans = [(offset(text, e["range"]["start"], encoding), offset(text, e["range"]["end"], encoding), e["newText"])
             for e in edits]
    for a, b, new in sorted(spans, reverse=True):
        text = text[:a] + new + text[b:]
    return text


def units(s, encoding):
    """The length of s in the units of encoding."""
    return len(s.encode("utf-16-le")) // 2 if encoding == "utf-16" else len(s.encode("utf-8"))
