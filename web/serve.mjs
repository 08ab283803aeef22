#!/usr/bin/env node
// A small static server for the browser build: the files of one folder, gzipped when the browser
// accepts it (the page, script, wasm and data shrink to what a phone would download), never
// cached, on 127.0.0.1 unless told otherwise. No packages beyond node's own.
//
//   node web/serve.mjs [--host ADDRESS] [--port N] [--quiet] DIR
//
// The port is 8080 unless given; --port 0 picks a free one. The first line on stdout is
// "serving DIR at http://HOST:PORT/", which scripts read to find the address.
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
  '.ico': 'image/x-icon',
};

// Compressed copies, kept while the file is unchanged.
const gzipped = new Map();
function gzipOf(file, stat) {
  const key = `${file}:${stat.mtimeMs}:${stat.size}`;
  let hit = gzipped.get(file);
  if (!hit || hit.key !== key) {
    hit = { key, bytes: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) };
    gzipped.set(file, hit);
  }
  return hit.bytes;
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
    let rel = decodeURIComponent(url.pathname);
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
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    const acceptsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    let body;
    if (acceptsGzip && path.extname(file) !== '.png') {
      body = gzipOf(file, stat);
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    } else {
      body = fs.readFileSync(file);
    }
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
