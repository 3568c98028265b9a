// Downloads that count their bytes as they arrive, so the page can show how much of the whole
// has come. The site's list (files.json, written by scripts/web.sh beside the page) gives every
// file's size before its answer does; for a file it does not list, the answer's Content-Length
// counts.

// Returns { fetch(path, priority), progress(paths), know(listed) }: fetch resolves to the
// file's bytes (Uint8Array) or rejects with the reason (priority 'high', 'low' or 'auto' tells
// the browser which answers to serve first where it can); progress sums { received, expected }
// bytes over the given paths, or over every file asked for so far; know takes the site's list
// ([path, bytes] pairs) when it has come, for the files asked for before it too. onChange runs
// whenever a count moves.
export function createLoader(onChange) {
  const sizes = new Map();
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
    const file = { received: 0, expected: sizes.get(path) || 0, done: false };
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
      file.done = true;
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

  function know(listed) {
    for (const [path, bytes] of listed) {
      sizes.set(path, bytes);
      const file = files.get(path);
      if (file && !file.done && !file.expected) file.expected = bytes;
    }
    onChange();
  }

  return { fetch: fetchFile, progress, know };
}

// The site's list of files, [path, bytes] pairs; empty (the page then asks for what the
// program names) when it cannot be read.
export async function siteFiles() {
  try {
    // Revalidated, so the sizes are those of the files the server has now.
    const response = await fetch('files.json', { priority: 'high', cache: 'no-cache' });
    if (!response.ok) throw new Error(`files.json: ${response.status} ${response.statusText}`);
    const list = await response.json();
    if (!Array.isArray(list)) throw new Error('files.json is not a list');
    return list.filter((entry) => Array.isArray(entry) && typeof entry[0] === 'string' && Number.isFinite(entry[1]));
  } catch (error) {
    console.warn(`no list of the site's files (${error.message}): the progress counts what arrives`);
    return [];
  }
}
