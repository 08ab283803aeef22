#!/usr/bin/env node
// A small static server for the browser build: the files of one folder, compressed when the
// browser accepts it (the page, script, wasm and data shrink to what a phone would download), on
// 127.0.0.1 unless told otherwise. No packages beyond node's own.
//
// Compression: scripts/web-build.sh writes a Brotli copy (name.br) and a gzip copy (name.gz)
// beside each file, with the file's own modification time. A browser that accepts br gets the
// Brotli copy, one that accepts only gzip the gzip copy; a copy whose time is not its file's
// (the file changed since) is not used, and the file is compressed here instead (Brotli at a
// quicker level, or gzip), as is any file without copies: a file comes in the same encoding
// whether or not its copies are current. PNG files go as they are.
//
// Caching: every answer carries a validator (an ETag from the file's content, and Last-Modified),
// and a request that names the current one gets a bodiless 304. Names that hold a content hash
// (name.0123abcd.ext, 8 or more hex digits) never change and may be kept for a year; every other
// name is revalidated on each use (no-cache), so a new build is seen at once.
//
//   node web/serve.mjs [--host ADDRESS] [--port N] [--quiet] DIR
//
// The port is 8080 unless given; --port 0 picks a free one. The first line on stdout is
// "serving DIR at http://HOST:PORT/", which scripts read to find the address.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const args = process.argv.slice(2);
let host = '127.0.0.1';
let port = 8080;
let quiet = false;
let root = null;
for (let i = 0; i < args.length; ++i) {
  const a = args[i];
  if (a === '--host') host = args[++i];
  else if (a === '--port') port = Number(args[++i]);
  else if (a === '--quiet') quiet = true;
  else if (a === '-h' || a === '--help') {
    console.log('usage: node web/serve.mjs [--host ADDRESS] [--port N] [--quiet] DIR');
    process.exit(0);
  } else if (!root) root = a;
  else {
    console.error(`serve: unexpected argument '${a}'`);
    process.exit(2);
  }
}
if (!root || !host || !Number.isInteger(port) || port < 0 || port > 65535) {
  console.error('usage: node web/serve.mjs [--host ADDRESS] [--port N] [--quiet] DIR');
  process.exit(2);
}
root = path.resolve(root);
if (!fs.existsSync(path.join(root, 'index.html'))) {
  console.error(`serve: ${root} has no index.html; build the page first (make web)`);
  process.exit(1);
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// Compressed copies and content tags, kept while the file is unchanged.
const gzipped = new Map();
const tags = new Map();
function versionKey(stat) {
  return `${stat.mtimeMs}:${stat.size}`;
}
function gzipOf(file, stat) {
  const key = versionKey(stat);
  let hit = gzipped.get(file);
  if (!hit || hit.key !== key) {
    hit = { key, bytes: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
    gzipped.set(file, hit);
  }
  return hit.bytes;
}
// Brotli made here for a file without a current copy: quality 5, quick enough for the wasm.
const brotlied = new Map();
function brotliOf(file, stat) {
  const key = versionKey(stat);
  let hit = brotlied.get(file);
  if (!hit || hit.key !== key) {
    hit = { key, bytes: zlib.brotliCompressSync(fs.readFileSync(file), { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 5 } }) };
    brotlied.set(file, hit);
  }
  return hit.bytes;
}
function tagOf(file, stat) {
  const key = versionKey(stat);
  let hit = tags.get(file);
  if (!hit || hit.key !== key) {
    hit = { key, tag: crypto.createHash('sha256').update(fs.readFileSync(file)).digest('base64url').slice(0, 27) };
    tags.set(file, hit);
  }
  return hit.tag;
}

// The encodings a request accepts ("gzip, deflate, br", "br;q=0, gzip;q=0.8").
function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && !(Number(q.slice(2)) > 0))) accepted.add(name);
  }
  return accepted;
}

// The build's precompressed copy of a file in one encoding, when it is of the file as it is now.
function precompressed(file, stat, suffix) {
  try {
    const copy = fs.statSync(file + suffix);
    return copy.isFile() && copy.mtimeMs === stat.mtimeMs ? file + suffix : null;
  } catch {
    return null;
  }
}

const hashedName = /[.-][0-9a-f]{8,}\.[A-Za-z0-9]+$/;

// Whether the request's validators (If-None-Match first, else If-Modified-Since) match.
function notModified(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match !== undefined) {
    if (match.trim() === '*') return true;
    return match.split(',').some((t) => t.trim().replace(/^W\//, '') === etag);
  }
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return Number.isFinite(since) && Math.floor(mtime.getTime() / 1000) <= Math.floor(since / 1000);
}

const server = http.createServer((req, res) => {
  const started = Date.now();
  let status = 200;
  let sent = 0;
  const done = () => {
    if (!quiet) console.log(`${req.method} ${req.url} ${status} ${sent} B ${Date.now() - started} ms`);
  };
  try {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      status = 405;
      res.writeHead(status, { Allow: 'GET, HEAD' }).end();
      return done();
    }
    const url = new URL(req.url, 'http://localhost');
    let rel;
    try {
      rel = decodeURIComponent(url.pathname);
    } catch {
      status = 400;
      res.writeHead(status, { 'Content-Type': 'text/plain' }).end('bad address\n');
      return done();
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(root, '.' + rel);
    // Nothing outside the folder.
    if (file !== root && !file.startsWith(root + path.sep)) {
      status = 403;
      res.writeHead(status).end();
      return done();
    }
    let stat;
    try {
      stat = fs.statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      status = 404;
      res.writeHead(status, { 'Content-Type': 'text/plain' }).end('not found\n');
      return done();
    }
    const accepted = acceptedEncodings(req.headers['accept-encoding']);
    const compressible = path.extname(file) !== '.png';
    const encoding = !compressible ? null : accepted.has('br') ? 'br' : accepted.has('gzip') ? 'gzip' : null;
    // One tag per encoding: the compressed and the plain bytes are different representations.
    const etag = `"${tagOf(file, stat)}${encoding === 'br' ? '-br' : encoding === 'gzip' ? '-gz' : ''}"`;
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': hashedName.test(path.basename(file)) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      'Last-Modified': stat.mtime.toUTCString(),
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (notModified(req, etag, stat.mtime)) {
      status = 304;
      delete headers['Content-Type'];
      res.writeHead(status, headers).end();
      return done();
    }
    let body;
    if (encoding === 'br') {
      const brFile = precompressed(file, stat, '.br');
      body = brFile ? fs.readFileSync(brFile) : brotliOf(file, stat);
    } else if (encoding === 'gzip') {
      const gzFile = precompressed(file, stat, '.gz');
      body = gzFile ? fs.readFileSync(gzFile) : gzipOf(file, stat);
    } else {
      body = fs.readFileSync(file);
    }
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Length'] = body.length;
    res.writeHead(status, headers);
    if (req.method === 'HEAD') res.end();
    else {
      res.end(body);
      sent = body.length;
    }
    done();
  } catch (err) {
    status = 500;
    if (!res.headersSent) res.writeHead(status, { 'Content-Type': 'text/plain' });
    res.end('server error\n');
    console.error(`serve: ${req.url}: ${err.message}`);
    done();
  }
});

server.on('error', (err) => {
  console.error(`serve: cannot listen on ${host}:${port}: ${err.message}`);
  process.exit(1);
});
server.listen(port, host, () => {
  const { port: actual } = server.address();
  // On every address, the local one is the one to click here.
  const local = host === '0.0.0.0' ? '127.0.0.1' : host === '::' ? '::1' : host;
  const shown = local.includes(':') ? `[${local}]` : local;
  console.log(`serving ${root} at http://${shown}:${actual}/`);
  // Listening on every address: the addresses a phone on the same network can reach.
  if (host === '0.0.0.0' || host === '::') {
    for (const list of Object.values(os.networkInterfaces())) {
      for (const a of list || []) {
        if (a.internal || (a.family !== 'IPv4' && a.family !== 4)) continue;
        console.log(`  from another device on this network: http://${a.address}:${actual}/`);
      }
    }
  }
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
