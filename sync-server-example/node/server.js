'use strict';
// Wrenfold Cloud Sync example server: Node.js standard library only.
// It keeps encrypted records it cannot read; see ../README.md for settings and set-up.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');

const settings = {
  host: process.env.SYNC_HOST || '0.0.0.0',
  port: Number(process.env.SYNC_PORT || process.env.PORT || 8080),
  dataDir: process.env.SYNC_DATA_DIR || path.join(__dirname, 'data'),
  basePath: (process.env.SYNC_BASE_PATH === undefined ? '/api/v1' : process.env.SYNC_BASE_PATH).replace(/\/+$/, ''),
  tokenDays: Number(process.env.SYNC_TOKEN_DAYS || 30),
  localNetworks: (process.env.SYNC_LOCAL_NETWORKS || '127.0.0.0/8,::1').split(',').map((s) => s.trim()).filter(Boolean),
  behindTlsProxy: ['1', 'true', 'yes'].includes(String(process.env.SYNC_BEHIND_TLS_PROXY || '').toLowerCase()),
};
const MAX_BODY = 16 * 1024 * 1024;
const DATA_FILE = 'sync-data.json';

class ApiError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

// ---- storage: one JSON file, replaced through a temporary file under a lock ----

function dataPath() { return path.join(settings.dataDir, DATA_FILE); }

function emptyStore() { return { revision: 0, accounts: {}, tokens: {}, records: {} }; }

function loadStore() {
  fs.mkdirSync(settings.dataDir, { recursive: true });
  let text;
  try {
    text = fs.readFileSync(dataPath(), 'utf8');
  } catch (e) {
    if (e.code === 'ENOENT') return emptyStore();
    throw e;
  }
  const store = JSON.parse(text);
  if (!store || typeof store !== 'object' || typeof store.revision !== 'number') throw new Error('the data file is damaged');
  return store;
}

function saveStore(store) {
  const tmp = dataPath() + '.' + process.pid + '.' + crypto.randomBytes(4).toString('hex') + '.tmp';
  const fd = fs.openSync(tmp, 'w', 0o600);
  try {
    fs.writeSync(fd, JSON.stringify(store));
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(tmp, dataPath());
}

// The lock: a file created exclusively beside the data, so two server processes on one
// folder take turns. Every change runs synchronously while it is held.
function withStore(change) {
  let store;
  try {
    fs.mkdirSync(settings.dataDir, { recursive: true });
  } catch (e) {
    throw new ApiError(500, 'server_error', 'Data folder unusable: ' + e.message);
  }
  const lock = path.join(settings.dataDir, 'sync-data.lock');
  let fd = -1;
  const until = Date.now() + 5000;
  while (fd < 0) {
    try {
      fd = fs.openSync(lock, 'wx', 0o600);
    } catch (e) {
      if (e.code !== 'EEXIST') throw new ApiError(500, 'server_error', 'Data folder unusable: ' + e.message);
      // A lock older than a minute was left by a crashed process.
      try {
        if (Date.now() - fs.statSync(lock).mtimeMs > 60000) fs.unlinkSync(lock);
      } catch (_) { /* gone meanwhile */ }
      if (Date.now() > until) throw new ApiError(500, 'server_error', 'The data file is locked');
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 20);
    }
  }
  try {
    try {
      store = loadStore();
    } catch (e) {
      throw new ApiError(500, 'server_error', 'Cannot read the data file: ' + e.message);
    }
    const result = change(store);
    if (result && result.save) {
      try {
        saveStore(store);
      } catch (e) {
        throw new ApiError(500, 'server_error', 'Cannot write the data file: ' + e.message);
      }
    }
    return result ? result.value : undefined;
  } finally {
    fs.closeSync(fd);
    try { fs.unlinkSync(lock); } catch (_) { /* already gone */ }
  }
}

function healthCheck() {
  try {
    fs.mkdirSync(settings.dataDir, { recursive: true });
    loadStore();
    const probe = path.join(settings.dataDir, '.health-' + crypto.randomBytes(4).toString('hex'));
    fs.writeFileSync(probe, 'ok');
    fs.unlinkSync(probe);
    return { ok: true, db: 'ok' };
  } catch (e) {
    return { ok: false, db: 'error', db_error: e.message };
  }
}

// ---- secrets ----

const SCRYPT = { N: 16384, r: 8, p: 1, keylen: 64 };

function hashPassword(password) {
  return new Promise((resolve, reject) => {
    const salt = crypto.randomBytes(16);
    crypto.scrypt(password, salt, SCRYPT.keylen, { N: SCRYPT.N, r: SCRYPT.r, p: SCRYPT.p }, (err, key) => {
      if (err) return reject(err);
      resolve(['scrypt', SCRYPT.N, SCRYPT.r, SCRYPT.p, salt.toString('base64'), key.toString('base64')].join('$'));
    });
  });
}

// A missing account still costs one derivation, so the answer's time tells nothing.
const DUMMY_HASH = 'scrypt$16384$8$1$' + Buffer.alloc(16).toString('base64') + '$' + Buffer.alloc(64).toString('base64');

function verifyPassword(password, stored) {
  return new Promise((resolve) => {
    const parts = String(stored).split('$');
    if (parts.length !== 6 || parts[0] !== 'scrypt') return resolve(false);
    const [, N, r, p, salt, hash] = parts;
    const expected = Buffer.from(hash, 'base64');
    crypto.scrypt(password, Buffer.from(salt, 'base64'), expected.length, { N: Number(N), r: Number(r), p: Number(p) }, (err, key) => {
      resolve(!err && key.length === expected.length && crypto.timingSafeEqual(key, expected));
    });
  });
}

function tokenHash(token) { return crypto.createHash('sha256').update(token, 'utf8').digest(); }

// The account a bearer token belongs to; tokens are kept only as hashes.
function accountOf(store, header) {
  const m = /^Bearer (.+)$/.exec(header || '');
  if (!m) throw new ApiError(401, 'no_token', 'No bearer token');
  const wanted = tokenHash(m[1]);
  const now = Date.now();
  let owner = null;
  for (const [hex, entry] of Object.entries(store.tokens)) {
    const held = Buffer.from(hex, 'hex');
    if (held.length === wanted.length && crypto.timingSafeEqual(held, wanted) && entry.expires_at > now) owner = entry.username;
  }
  if (owner === null || own(store.accounts, owner) === undefined)
    throw new ApiError(401, 'invalid_token', 'The token is invalid or has expired');
  return owner;
}

// ---- network rules ----

function parseCidr(text) {
  const [addr, bitsText] = text.split('/');
  const family = net.isIP(addr);
  if (!family) return null;
  const bytes = ipBytes(addr);
  const bits = bitsText === undefined ? bytes.length * 8 : Number(bitsText);
  return { bytes, bits };
}

function ipBytes(addr) {
  const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/i.exec(addr);
  if (mapped) addr = mapped[1];
  if (net.isIPv4(addr)) return Buffer.from(addr.split('.').map(Number));
  // Expand an IPv6 text into its 16 bytes.
  const [head, tail] = addr.split('::');
  const h = head ? head.split(':') : [];
  const t = tail !== undefined && tail !== '' ? tail.split(':') : [];
  const groups = tail === undefined ? h : [...h, ...Array(8 - h.length - t.length).fill('0'), ...t];
  const out = Buffer.alloc(16);
  groups.forEach((g, i) => out.writeUInt16BE(parseInt(g, 16), i * 2));
  return out;
}

const LOCAL = settings.localNetworks.map(parseCidr).filter(Boolean);

function isLocal(remote) {
  if (!remote || !net.isIP(remote.replace(/^::ffff:/i, ''))) return false;
  const bytes = ipBytes(remote);
  return LOCAL.some(({ bytes: net0, bits }) => {
    if (net0.length !== bytes.length) return false;
    for (let i = 0; i < bits; i++) {
      const mask = 0x80 >> (i % 8);
      if ((net0[i >> 3] & mask) !== (bytes[i >> 3] & mask)) return false;
    }
    return true;
  });
}

function requireHttps(req) {
  if (settings.behindTlsProxy) {
    const proto = String(req.headers['x-forwarded-proto'] || 'https').split(',')[0].trim().toLowerCase();
    if (proto === 'https') return;
  } else if (isLocal(req.socket.remoteAddress)) {
    return;
  }
  throw new ApiError(403, 'https_required', 'This server accepts HTTPS only; put it behind a TLS proxy');
}

// ---- endpoints ----

// Names from clients ("__proto__" among them) are only ever own properties.
function own(obj, key) { return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined; }
function put(obj, key, value) {
  Object.defineProperty(obj, key, { value, writable: true, enumerable: true, configurable: true });
  return value;
}

function chars(s) { return [...s].length; }

function credentials(body) {
  if (typeof body.username !== 'string' || typeof body.password !== 'string')
    throw new ApiError(400, 'bad_request', 'username and password are required');
  return { username: body.username, password: body.password };
}

async function register(body) {
  const { username, password } = credentials(body);
  if (chars(username) < 3 || chars(password) < 8)
    throw new ApiError(400, 'weak_credentials', 'The username needs at least 3 characters and the password at least 8');
  const taken = withStore((s) => ({ value: own(s.accounts, username) !== undefined }));
  if (taken) throw new ApiError(409, 'username_taken', 'That username is taken');
  const passwordHash = await hashPassword(password);
  const salt = crypto.randomBytes(16).toString('base64');
  withStore((s) => {
    if (own(s.accounts, username) !== undefined) throw new ApiError(409, 'username_taken', 'That username is taken');
    put(s.accounts, username, { password_hash: passwordHash, kdf_salt: salt, created_at: Date.now() });
    return { save: true };
  });
  return { ok: true, kdf_salt: salt };
}

async function login(body) {
  const { username, password } = credentials(body);
  const account = withStore((s) => ({ value: own(s.accounts, username) || null }));
  const good = await verifyPassword(password, account ? account.password_hash : DUMMY_HASH);
  if (!account || !good) throw new ApiError(401, 'invalid_credentials', 'Wrong username or password');
  const token = crypto.randomBytes(32).toString('hex');
  const expiresAt = Date.now() + settings.tokenDays * 24 * 3600 * 1000;
  withStore((s) => {
    const now = Date.now();
    for (const [hex, entry] of Object.entries(s.tokens)) if (entry.expires_at <= now) delete s.tokens[hex];
    s.tokens[tokenHash(token).toString('hex')] = { username, expires_at: expiresAt };
    return { save: true };
  });
  return { token, expires_at: expiresAt, kdf_salt: account.kdf_salt };
}

function pull(req, url) {
  const sinceText = url.searchParams.get('since') || '0';
  if (!/^-?\d+$/.test(sinceText)) throw new ApiError(400, 'bad_request', 'since must be an integer');
  const since = Number(sinceText);
  return withStore((s) => {
    const owner = accountOf(s, req.headers.authorization);
    const held = own(s.records, owner) || {};
    const records = [];
    for (const byId of Object.values(held)) for (const r of Object.values(byId)) if (r.rev > since) records.push(r);
    records.sort((a, b) => a.rev - b.rev);
    return { value: { records, server_rev: s.revision } };
  });
}

function push(req, body) {
  return withStore((s) => {
    const owner = accountOf(s, req.headers.authorization);
    if (!Array.isArray(body.records)) throw new ApiError(400, 'bad_request', 'records must be a list');
    for (const r of body.records) {
      if (!r || typeof r !== 'object' || ['id', 'type', 'data', 'nonce'].some((k) => typeof r[k] !== 'string') ||
          !Number.isInteger(r.updated_at) || (r.deleted !== undefined && typeof r.deleted !== 'boolean'))
        throw new ApiError(400, 'bad_request', 'A record lacks a field or has one of the wrong type');
    }
    const mine = own(s.records, owner) || put(s.records, owner, {});
    let changed = false;
    for (const r of body.records) {
      const byId = own(mine, r.type) || put(mine, r.type, {});
      const held = own(byId, r.id) || null;
      // A copy older than the held one is ignored.
      if (held && held.updated_at > r.updated_at) continue;
      s.revision += 1;
      put(byId, r.id, { id: r.id, type: r.type, data: r.data, nonce: r.nonce, updated_at: r.updated_at, deleted: r.deleted === true, rev: s.revision });
      changed = true;
    }
    return { save: changed, value: { ok: true, server_rev: s.revision } };
  });
}

// ---- HTTP ----

function send(res, status, body) {
  const text = JSON.stringify(body);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text), 'Cache-Control': 'no-store' });
  res.end(text);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] || 0);
    if (declared > MAX_BODY) return reject(new ApiError(413, 'payload_too_large', 'The body is larger than 16 MiB'));
    const parts = [];
    let size = 0;
    req.on('data', (chunk) => {
      if (size > MAX_BODY) return; // refused already: the rest is read and dropped
      size += chunk.length;
      if (size > MAX_BODY) {
        parts.length = 0;
        reject(new ApiError(413, 'payload_too_large', 'The body is larger than 16 MiB'));
        return;
      }
      parts.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
    req.on('error', reject);
  });
}

async function route(req, res) {
  const url = new URL(req.url, 'http://localhost');
  let p = url.pathname;
  if (settings.basePath && (p === settings.basePath || p.startsWith(settings.basePath + '/'))) p = p.slice(settings.basePath.length);
  const known = { 'POST /auth/register': true, 'POST /auth/login': true, 'GET /sync/pull': true, 'POST /sync/push': true, 'GET /health': true };
  if (!known[req.method + ' ' + p]) throw new ApiError(404, 'not_found', 'No such endpoint');
  requireHttps(req);
  if (p === '/health') return send(res, 200, healthCheck());
  let body = {};
  if (req.method === 'POST') {
    const text = await readBody(req);
    try {
      body = JSON.parse(text);
    } catch (_) {
      throw new ApiError(400, 'bad_request', 'The body is not JSON');
    }
    if (!body || typeof body !== 'object' || Array.isArray(body)) throw new ApiError(400, 'bad_request', 'The body is not a JSON object');
  }
  if (p === '/auth/register') return send(res, 200, await register(body));
  if (p === '/auth/login') return send(res, 200, await login(body));
  if (p === '/sync/pull') return send(res, 200, pull(req, url));
  return send(res, 200, push(req, body));
}

const server = http.createServer((req, res) => {
  route(req, res).catch((e) => {
    const status = e instanceof ApiError ? e.status : 500;
    const code = e instanceof ApiError ? e.code : 'server_error';
    // Only the path is logged: never a body, a header or a query with secrets.
    if (status >= 500) console.error(new Date().toISOString(), req.method, req.url.split('?')[0], code, e.message);
    if (status === 413) {
      // Closing with body bytes unread would reset the connection before the client read the
      // answer: the connection stays open while the rest is read and dropped, for a few seconds
      // at most.
      res.on('finish', () => {
        const cut = setTimeout(() => req.destroy(), 5000);
        req.on('end', () => clearTimeout(cut));
        req.on('close', () => clearTimeout(cut));
        req.resume();
      });
    }
    send(res, status, { error: code, message: e.message });
  });
});
// A client that waits for "100 Continue" is refused before it sends a body over the limit.
server.on('checkContinue', (req, res) => {
  if (Number(req.headers['content-length'] || 0) > MAX_BODY) {
    res.setHeader('Connection', 'close');
    return send(res, 413, { error: 'payload_too_large', message: 'The body is larger than 16 MiB' });
  }
  res.writeContinue();
  server.emit('request', req, res);
});
server.requestTimeout = 60000;
server.headersTimeout = 20000;
server.listen(settings.port, settings.host, () => {
  console.log(`Wrenfold sync server on http://${settings.host}:${server.address().port}${settings.basePath} (data: ${settings.dataDir})`);
});
