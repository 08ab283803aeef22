// web/serve.mjs on a folder of a few small files: which encoding each browser gets, that the
// body decodes to the file, and that a precompressed copy older or newer than its file is never
// sent (the file changed after the build compressed it): the file is compressed afresh instead.
//
//   node tests/web/serve-test.mjs
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const here = path.dirname(new URL(import.meta.url).pathname);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stairfall-serve-'));
const text = (name) => `${name}: ${'stairs '.repeat(200)}\n`;
const write = (name, body, mtime) => {
  fs.writeFileSync(path.join(dir, name), body);
  if (mtime) fs.utimesSync(path.join(dir, name), mtime, mtime);
};
const built = new Date('2026-12-01T10:00:00Z');
write('index.html', text('page'), built);
// game.js has both copies, as the build writes them.
write('game.js', text('game'), built);
write('game.js.br', zlib.brotliCompressSync(text('game')), built);
write('game.js.gz', zlib.gzipSync(text('game')), built);
// late.js changed after its copies were made: they hold the old text.
write('late.js', text('late, new'), new Date('2026-12-02T10:00:00Z'));
write('late.js.br', zlib.brotliCompressSync(text('late, old')), built);
write('late.js.gz', zlib.gzipSync(text('late, old')), built);
write('icon.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]), built);

const server = spawn(process.execPath, [path.join(here, '../../web/serve.mjs'), '--quiet', '--port', '0', dir],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = /at (http\S+)\n/.exec(out);
    if (m) resolve(m[1]);
  });
  server.on('exit', (code) => reject(new Error(`serve.mjs exited with ${code}`)));
});

function get(name, acceptEncoding) {
  return new Promise((resolve, reject) => {
    const headers = acceptEncoding === null ? {} : { 'Accept-Encoding': acceptEncoding };
    http.get(new URL(name, base), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}
function decode(encoding, body) {
  if (encoding === 'br') return zlib.brotliDecompressSync(body);
  if (encoding === 'gzip') return zlib.gunzipSync(body);
  return body;
}

const cases = [
  // file, Accept-Encoding (null: none sent), the encoding it must come in
  ['game.js', 'gzip, deflate, br', 'br'],
  ['game.js', 'br', 'br'],
  ['game.js', 'gzip, deflate', 'gzip'],
  ['game.js', 'br;q=0, gzip;q=0.8', 'gzip'],
  ['game.js', 'identity', undefined],
  ['game.js', null, undefined],
  // No copies, or stale ones: the file as it is now, compressed by the server in the same
  // encoding as a current copy would be.
  ['index.html', 'gzip, deflate, br', 'br'],
  ['index.html', 'gzip', 'gzip'],
  ['late.js', 'gzip, deflate, br', 'br'],
  ['late.js', 'gzip, deflate', 'gzip'],
  ['icon.png', 'gzip, deflate, br', undefined],
];
let failed = 0;
try {
  const tags = new Map();
  for (const [name, accept, want] of cases) {
    const r = await get(name, accept);
    const got = r.headers['content-encoding'];
    const body = decode(got, r.body);
    const file = fs.readFileSync(path.join(dir, name));
    const ok = r.status === 200 && got === want && body.equals(file) && /Accept-Encoding/.test(r.headers.vary || '');
    // The same tag for two encodings would let a cache answer one with the other.
    const tag = r.headers.etag;
    const clash = [...tags].find(([k, t]) => t === tag && k.split(' ')[0] === name && k.split(' ')[1] !== String(got));
    tags.set(`${name} ${got}`, tag);
    const line = `${name} with Accept-Encoding ${accept === null ? '(none)' : `"${accept}"`} comes as ${want || 'itself'}`;
    if (ok && !clash) console.log(`ok    ${line}`);
    else {
      ++failed;
      console.log(`FAIL  ${line}: status ${r.status}, encoding ${got}, body ${body.equals(file) ? 'is' : 'is not'} the file` +
                  `${clash ? `, ETag ${tag} also names the ${clash[0]} answer` : ''}`);
    }
  }
} finally {
  server.kill();
  fs.rmSync(dir, { recursive: true, force: true });
}
console.log(`serve: ${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
