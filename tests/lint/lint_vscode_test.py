#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The VS Code extension in editors/vscode/: packaged as a .vsix by vsce
(pinned by npm there, installed by ./dev test), its manifest as VS Code
reads it, and the server command it starts answering the protocol. VS Code
itself is not run here."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client  # noqa: E402

ECK_LINT = os.path.abspath(os.environ.get("ECK_LINT", "eck-lint"))
SOURCE = os.environ.get("ECK_SOURCE_DIR", ".")
EXT = os.path.join(SOURCE, "editors", "vscode")
VSCE = os.path.join(EXT, "node_modules", ".bin", "vsce")

# extension.js run under Node with a stand-in for the editor's module and
# the language client's: what it hands the client, with eck.path set.
ACTIVATE = r"""
const Module = require("module");
const real = Module._load;
let made;
Module._load = function (name, ...rest) {
  if (name === "vscode")
    return { workspace: { getConfiguration: (s) => ({ get: (k) => (s === "eck" && k === "path" ? process.env.ECK_PATH : undefined) }) } };
  if (name === "vscode-languageclient/node")
    return { LanguageClient: function (...args) { made = args; this.start = () => Promise.resolve(); } };
  return real.call(this, name, ...rest);
};
const ext = require(process.argv[1]);
const context = { subscriptions: [] };
ext.activate(context);
process.stdout.write(JSON.stringify({ args: made, subscriptions: context.subscriptions.length }));
"""


@unittest.skipUnless(os.path.exists(VSCE) and shutil.which("node"), "vsce is not installed: npm ci in editors/vscode")
class VsCode(unittest.TestCase):
    def test_the_package_holds_the_language_the_encoding_and_the_server(self):
        with tempfile.TemporaryDirectory() as d:
            vsix = os.path.join(d, "eck.vsix")
            r = subprocess.run([VSCE, "package", "--allow-missing-repository", "--skip-license", "-o", vsix],
                               cwd=EXT, capture_output=True, stdin=subprocess.DEVNULL, timeout=240)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            with zipfile.ZipFile(vsix) as z:
                names = z.namelist()
                manifest = json.loads(z.read("extension/package.json"))
                self.assertIn("extension/extension.js", names)
                self.assertIn("extension/node_modules/vscode-languageclient/package.json", names)
        contributes = manifest["contributes"]
        self.assertEqual(contributes["languages"][0]["id"], "eds")
        self.assertEqual(contributes["languages"][0]["extensions"], [".eds", ".EDS"])
        self.assertEqual(contributes["configurationDefaults"]["[eds]"]["files.encoding"], "shiftjis")
        self.assertEqual(contributes["configuration"]["properties"]["eck.path"]["default"], "eck-lint")

    def test_activation_starts_the_setting_s_program_with_lsp_and_it_serves(self):
        for setting, program in [(None, "eck-lint"), (ECK_LINT, ECK_LINT)]:
            with self.subTest(setting=setting):
                env = dict(os.environ)
                env.pop("ECK_PATH", None)
                if setting:
                    env["ECK_PATH"] = setting
                r = subprocess.run(["node", "-e", ACTIVATE, os.path.abspath(os.path.join(EXT, "extension.js"))],
                                   env=env, capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
                made = json.loads(r.stdout)
                _, _, server, client = made["args"]
                self.assertEqual(server["run"], {"command": program, "args": ["--lsp"]})
                self.assertEqual(client["documentSelector"], [{"language": "eds"}])
                self.assertEqual(made["subscriptions"], 1)
        # That command line is a language server.
        c = Client(ECK_LINT)
        self.assertEqual(c.initialize()["result"]["serverInfo"]["name"], "eck-lint")
        self.assertEqual(c.close(), 0)


if __name__ == "__main__":
    unittest.main()
