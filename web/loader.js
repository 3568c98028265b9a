// Downloads that count their bytes as they arrive, so the page can show how much of the whole
// has come. SITE_FILES (files.js, written by scripts/web.sh beside the page) gives every file's
// size before its answer does; without it, or for a file it does not list, the answer's
// Content-Length counts.
'use strict';

// Returns { fetch(path, priority), progress(paths) }: fetch resolves to the file's bytes
// (Uint8Array) or rejects with the reason (priority 'high', 'low' or 'auto' tells the browser
// which answers to serve first where it can); progress sums { received, expected } bytes over the given paths, or
// over every file asked for so far. onChange runs whenever a count moves.
function createLoader(onChange) {
  const listed = new Map(typeof SITE_FILES === 'undefined' ? [] : SITE_FILES);
  const files = new Map();  // path -> { received, expected }

  async function read(response, file) {
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      file.received += value.length;
      onChange();
    }
    const bytes = new Uint8Array(file.received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  async function fetchFile(path, priority = 'auto') {
    const file = { received: 0, expected: listed.get(path) || 0 };
    files.set(path, file);
    onChange();
    try {
      const response = await fetch(path, { priority });
      if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
      if (!file.expected) file.expected = Number(response.headers.get('Content-Length')) || 0;
      const bytes = await read(response, file);
      file.received = bytes.length;
      return bytes;
    } finally {
      // Done or failed, the file now expects what it got: the whole reaches 100 %.
      file.expected = file.received;
      onChange();
    }
  }

  function progress(paths = files.keys()) {
    let received = 0;
    let expected = 0;
    for (const path of paths) {
      const file = files.get(path);
      if (!file) continue;
      received += file.received;
      expected += Math.max(file.expected, file.received);
    }
    return { received, expected };
  }

  return { fetch: fetchFile, progress };
}
