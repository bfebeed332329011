// SPDX-License-Identifier: MIT
// Starts eck-lint --lsp for the data files VS Code opens. The files are
// opened and saved as Shift-JIS (the language's files.encoding); the server
// judges the text as the Shift-JIS file that is written.
"use strict";

const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function activate(context) {
  const program = vscode.workspace.getConfiguration("eck").get("path") || "eck-lint";
  const server = { command: program, args: ["--lsp"] };
  client = new LanguageClient(
    "eck",
    "eck",
    { run: server, debug: server },
    { documentSelector: [{ language: "eds" }] }
  );
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
