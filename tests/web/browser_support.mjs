// What the browser test and the browser benchmark share: headless Chromium over the DevTools
// protocol (--remote-debugging-pipe), the real orbit-hop-cloud serving a copy of the web build with
// the development setup's game.toml beside it, and reading the page back. Every wait is bounded.
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

// Per stage, and per command to Chromium: generous, since a loaded machine starves the page's
// software-rendered canvas and with it the page's answers; never endless.
export const WAIT_MS = 240000;
export const COMMAND_MS = 120000;

export function argument(name) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : '';
}

export function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(77);
}

export function findChromium() {
  for (const name of ['chromium-headless-shell', 'chromium']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return { bin: found.stdout.trim(), shell: name !== 'chromium' };
  }
  return null;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ends a child and waits (bounded) until it has: its files are then no longer being written.
export async function stop(child, signal) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill(signal);
  await Promise.race([ended, sleep(10000)]);
}

export async function waitFor(what, probe, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  let last;
  while (Date.now() < deadline) {
    last = await probe();
    if (last && last.done) return last;
    await sleep(250);
  }
  throw new Error(`timed out after ${ms} ms waiting for ${what}; last seen: ${JSON.stringify(last)}`);
}

// Chrome DevTools protocol over the pipe: JSON messages ended by NUL.
export class Cdp {
  constructor(toChrome, fromChrome) {
    this.out = toChrome;
    this.nextId = 1;
    this.pending = new Map();
    this.console = [];
    this.listeners = [];  // (message) => void, for every event
    let buffer = '';
    fromChrome.setEncoding('utf8');
    fromChrome.on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error)));
          else resolve(message.result);
        } else if (message.method) {
          if (message.method === 'Runtime.consoleAPICalled')
            this.console.push(`${message.params.type}: ${message.params.args.map((a) => a.value).join(' ')}`);
          for (const listen of this.listeners) listen(message);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined, ms = COMMAND_MS) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from Chromium in ${ms} ms`));
      }, ms);
      this.pending.set(id, {
        resolve: (v) => { clearTimeout(timer); resolve(v); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
      this.out.write(JSON.stringify(message) + '\0');
    });
  }
}

// Starts orbit-hop-cloud and resolves with its origin once it prints its "listening on" line.
export function startCloud(bin, config, env) {
  const child = spawn(bin, ['--config', config], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`orbit-hop-cloud did not start in 30 s:\n${log}`)), 30000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (text) => {
      log += text;
      const m = /listening on (https:\/\/[^/\s]+)\/mcm\/api/.exec(log);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => { log += text; });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`orbit-hop-cloud ended (${code}):\n${log}`)); });
  });
  return { child, listening, log: () => log };
}

export function tomlValue(text, key) {
  const m = new RegExp(`^\\s*${key}\\s*=\\s*"([^"]*)"`, 'm').exec(text);
  if (!m) throw new Error(`no ${key} in the development setup`);
  return m[1];
}

// A request to the data API signed as the game signs it: the time count is local wall-clock time.
export function callApi(origin, ca, app, method, route, body) {
  const t = Date.now() - new Date().getTimezoneOffset() * 60000;
  const digest = createHash('sha1').update(`${app.id}UZ${app.key}UZ${t}`, 'utf8').digest('hex');
  const url = new URL(origin + '/mcm/api' + route);
  return new Promise((resolve, reject) => {
    const req = https.request(url, {
      method, ca, timeout: 30000,
      headers: { 'Content-Type': 'application/json', 'X-APICloud-AppId': app.id, 'X-APICloud-AppKey': `${digest}.${t}` },
    }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, json: JSON.parse(text || 'null') }));
    });
    req.on('timeout', () => req.destroy(new Error('no reply in 30 s')));
    req.on('error', reject);
    if (body) req.write(JSON.stringify(body));
    req.end();
  });
}

export async function bodyAttributes(cdp, session) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: 'JSON.stringify({title: document.title, attrs: document.body ? Object.fromEntries(' +
      '[...document.body.attributes].map((a) => [a.name, a.value])) : {}})',
    returnByValue: true,
  }, session);
  return JSON.parse(r.result.value);
}

// The same while a page may be loading or being replaced: an evaluation that meets no document
// then is "not yet", not a failure.
export async function bodyAttributesWhileLoading(cdp, session) {
  try {
    return await bodyAttributes(cdp, session);
  } catch (e) {
    if (/navigated or closed|context was destroyed|Cannot find context/.test(e.message)) return { loading: e.message };
    throw e;
  }
}

export async function pageLog(cdp, session) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: '(document.getElementById("log") || {}).textContent || ""', returnByValue: true,
  }, session);
  return r.result.value;
}

// The number of distinct colours on a grid over the screenshot, counted by the page itself.
export async function colourCount(cdp, session, pngBase64) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: `(async () => {
      const img = new Image();
      img.src = 'data:image/png;base64,${pngBase64}';
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let y = 0; y < c.height; y += 8)
        for (let x = 0; x < c.width; x += 8) {
          const i = (y * c.width + x) * 4;
          seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        }
      return seen.size;
    })()`,
    awaitPromise: true, returnByValue: true,
  }, session);
  return r.result.value;
}


// A temporary folder, the development setup made by the service, and a copy of the site with the
// game's side of that setup beside the page. The caller removes `temp`.
export function prepareSite(cloudBin, site) {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'orbit-web-test-'));
  const dev = path.join(temp, 'dev');
  const made = spawnSync(cloudBin, ['--init-dev', dev], { encoding: 'utf8', timeout: 30000 });
  if (made.status !== 0) throw new Error(`--init-dev failed: ${made.stderr}`);
  const gameToml = fs.readFileSync(path.join(dev, 'game.toml'), 'utf8');
  const app = { id: tomlValue(gameToml, 'AppID'), key: tomlValue(gameToml, 'AppKey') };
  const password = tomlValue(gameToml, 'accountPassword');
  const webRoot = path.join(temp, 'site');
  fs.mkdirSync(webRoot);
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(webRoot, name));
  fs.writeFileSync(path.join(webRoot, 'game.toml'),
    `AppID = "${app.id}"\nAppKey = "${app.key}"\naccountPassword = "${password}"\n`);
  return { temp, dev, app, password, webRoot };
}

export function startServiceFor(cloudBin, setup) {
  return startCloud(cloudBin, path.join(setup.dev, 'cloud.toml'), {
    ORBIT_HOP_CLOUD_port: '0', ORBIT_HOP_CLOUD_web_root: setup.webRoot,
    ORBIT_HOP_CLOUD_database: path.join(setup.temp, 'cloud.sqlite'),
  });
}

// Headless Chromium on a fresh profile in `temp`, with the DevTools protocol on its pipe. Sound
// waits for a gesture on the page, as on a phone (headless Chromium otherwise lets any page play).
export function startChromium(chromium, temp, windowSize = '540,960') {
  // Chromium's sandbox cannot run as root; as anyone else it stays on.
  const args = [
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), '--enable-unsafe-swiftshader', '--ignore-certificate-errors', '--mute-audio', '--no-first-run',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', `--window-size=${windowSize}`,
    '--autoplay-policy=document-user-activation-required', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${path.join(temp, 'profile')}`, '--remote-debugging-pipe',
  ];
  if (!chromium.shell) args.unshift('--headless');
  const browser = spawn(chromium.bin, [...args, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let browserErr = '';
  browser.stdio[2].setEncoding('utf8');
  browser.stdio[2].on('data', (t) => { browserErr = (browserErr + t).slice(-4000); });
  const cdp = new Cdp(browser.stdio[3], browser.stdio[4]);
  browser.on('exit', (code) => {
    for (const { reject } of cdp.pending.values()) reject(new Error(`Chromium ended (${code}): ${browserErr}`));
  });
  return { browser, cdp };
}

// A new tab, attached, with the runtime's and the page's events on.
// In a browser context of its own (Target.createBrowserContext) when given one: its own storage.
export async function newTab(cdp, browserContextId = undefined) {
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', browserContextId });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
  await cdp.send('Runtime.enable', {}, sessionId);
  await cdp.send('Page.enable', {}, sessionId);
  return { targetId, sessionId };
}

export async function evaluate(cdp, session, expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, session);
  if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
  return r.result.value;
}

// The phone link of the measurements: 1.6 Mbit/s down, 750 kbit/s up, 150 ms each way, no cache.
export async function throttle(cdp, session) {
  await cdp.send('Network.enable', {}, session);
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true }, session);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1600000 / 8, uploadThroughput: 750000 / 8,
  }, session);
}

// Bytes that came over the wire per URL in one tab (Network must be enabled on it), and the
// Content-Encoding each reply had.
export function watchTransfers(cdp, session) {
  const seen = { bytes: new Map(), encoding: new Map(), urls: new Map() };
  cdp.listeners.push((m) => {
    if (m.sessionId !== session) return;
    if (m.method === 'Network.responseReceived') {
      seen.urls.set(m.params.requestId, m.params.response.url);
      const h = m.params.response.headers;
      const enc = Object.entries(h).find(([k]) => k.toLowerCase() === 'content-encoding');
      seen.encoding.set(m.params.response.url, enc ? enc[1] : '');
    } else if (m.method === 'Network.loadingFinished') {
      const url = seen.urls.get(m.params.requestId);
      if (url) seen.bytes.set(url, m.params.encodedDataLength);
    }
  });
  return seen;
}
