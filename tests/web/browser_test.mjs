// The web build in headless Chromium, served by the real orbit-hop-cloud: the page registers a
// player (the service's record shows it), the built-in player lands on a planet above the first (read back from the
// page's data- attributes and title), the canvas is drawn (a screenshot with many colours), and a
// reload keeps the stored account (the second visit logs in instead of registering again). Then a
// session of a set length keeps its run record, which replays to the same events natively and in
// the browser's code under node (the web build's verifier), and to the page's own run events.
//
// node browser_test.mjs --cloud ORBIT_HOP_CLOUD --site WEB_BUILD_FOLDER --verify ORBIT_HOP_VERIFY
//                       --node-verify ORBIT_HOP_VERIFY_JS
// Exit 0: passed; 1: failed; 77: skipped (no Chromium, or no web build), with the reason.
// Chromium is driven over --remote-debugging-pipe; every wait is bounded.
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

import { expectSameReplays } from './replays.mjs';

// Per stage, and per command to Chromium: generous, since a loaded machine starves the page's
// software-rendered canvas and with it the page's answers; never endless.
const WAIT_MS = 240000;
const COMMAND_MS = 120000;

function argument(name) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : '';
}

function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(77);
}

function findChromium() {
  for (const name of ['chromium-headless-shell', 'chromium']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return { bin: found.stdout.trim(), shell: name !== 'chromium' };
  }
  return null;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ends a child and waits (bounded) until it has: its files are then no longer being written.
async function stop(child, signal) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill(signal);
  await Promise.race([ended, sleep(10000)]);
}

async function waitFor(what, probe, ms = WAIT_MS) {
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
class Cdp {
  constructor(toChrome, fromChrome) {
    this.out = toChrome;
    this.nextId = 1;
    this.pending = new Map();
    this.console = [];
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
        } else if (message.method === 'Runtime.consoleAPICalled') {
          this.console.push(message.params.args.map((a) => a.value).join(' '));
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
function startCloud(bin, config, env) {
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

function tomlValue(text, key) {
  const m = new RegExp(`^\\s*${key}\\s*=\\s*"([^"]*)"`, 'm').exec(text);
  if (!m) throw new Error(`no ${key} in the development setup`);
  return m[1];
}

// A request to the data API signed as the game signs it: the time count is local wall-clock time.
function callApi(origin, ca, app, method, route, body) {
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

async function bodyAttributes(cdp, session) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: 'JSON.stringify({title: document.title, attrs: document.body ? Object.fromEntries(' +
      '[...document.body.attributes].map((a) => [a.name, a.value])) : {}})',
    returnByValue: true,
  }, session);
  return JSON.parse(r.result.value);
}

// The same while a page may be loading or being replaced: an evaluation that meets no document
// then is "not yet", not a failure.
async function bodyAttributesWhileLoading(cdp, session) {
  try {
    return await bodyAttributes(cdp, session);
  } catch (e) {
    if (/navigated or closed|context was destroyed|Cannot find context/.test(e.message)) return { loading: e.message };
    throw e;
  }
}

async function pageLog(cdp, session) {
  const r = await cdp.send('Runtime.evaluate', {
    expression: '(document.getElementById("log") || {}).textContent || ""', returnByValue: true,
  }, session);
  return r.result.value;
}

// The number of distinct colours on a grid over the screenshot, counted by the page itself.
async function colourCount(cdp, session, pngBase64) {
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

async function main() {
  const cloudBin = argument('--cloud');
  const site = argument('--site');
  const verify = argument('--verify'), nodeVerify = argument('--node-verify');
  if (!site) skip('no web build configured (ORBIT_WEB_SITE; emscripten could not be installed?)');
  if (!fs.existsSync(path.join(site, 'orbit-hop.wasm'))) skip(`no web build in ${site} (run scripts/web)`);
  const chromium = findChromium();
  if (!chromium) skip('Chromium is not installed (chromium-headless-shell or chromium)');
  if (!nodeVerify || !fs.existsSync(nodeVerify)) skip(`no node build of the verifier (${nodeVerify || 'not configured'})`);

  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'orbit-web-test-'));
  const cleanups = [];
  try {
    // The development setup, and a copy of the site with the game's side of it beside the page.
    const dev = path.join(temp, 'dev');
    const made = spawnSync(cloudBin, ['--init-dev', dev], { encoding: 'utf8', timeout: 30000 });
    if (made.status !== 0) throw new Error(`--init-dev failed: ${made.stderr}`);
    const gameToml = fs.readFileSync(path.join(dev, 'game.toml'), 'utf8');
    const app = { id: tomlValue(gameToml, 'AppID'), key: tomlValue(gameToml, 'AppKey') };
    const password = tomlValue(gameToml, 'accountPassword');
    const webRoot = path.join(temp, 'site');
    fs.mkdirSync(webRoot);
    for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(webRoot, name));
    // No house ad: its hold would stand between the page's loop ticks, which the events count, and
    // the game ticks a run record counts.
    fs.writeFileSync(path.join(webRoot, 'game.toml'),
      `AppID = "${app.id}"\nAppKey = "${app.key}"\naccountPassword = "${password}"\n\n[ads]\nfill_rate = 0\n`);

    const cloud = startCloud(cloudBin, path.join(dev, 'cloud.toml'), {
      ORBIT_HOP_CLOUD_port: '0', ORBIT_HOP_CLOUD_web_root: webRoot, ORBIT_HOP_CLOUD_database: path.join(temp, 'cloud.sqlite'),
    });
    cleanups.push(() => stop(cloud.child, 'SIGTERM'));
    const origin = await cloud.listening;
    const ca = fs.readFileSync(path.join(dev, 'cert.pem'));

    const args = [
      '--no-sandbox', '--enable-unsafe-swiftshader', '--ignore-certificate-errors', '--mute-audio', '--no-first-run',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--window-size=540,960',
      `--user-data-dir=${path.join(temp, 'profile')}`, '--remote-debugging-pipe',
    ];
    if (!chromium.shell) args.unshift('--headless');
    const browser = spawn(chromium.bin, [...args, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let browserErr = '';
    browser.stdio[2].setEncoding('utf8');
    browser.stdio[2].on('data', (t) => { browserErr = (browserErr + t).slice(-4000); });
    cleanups.push(() => stop(browser, 'SIGKILL'));
    const cdp = new Cdp(browser.stdio[3], browser.stdio[4]);
    browser.on('exit', (code) => {
      for (const { reject } of cdp.pending.values()) reject(new Error(`Chromium ended (${code}): ${browserErr}`));
    });

    const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
    await cdp.send('Runtime.enable', {}, sessionId);
    await cdp.send('Page.enable', {}, sessionId);
    const deviceId = `web-test-${process.pid}`;
    const url = `${origin}/?autoplay&seed=11&device-id=${deviceId}`;
    console.log(`opening ${url}`);
    await cdp.send('Page.navigate', { url }, sessionId);

    const describe = async () => `${JSON.stringify(await bodyAttributes(cdp, sessionId))}\npage log:\n${await pageLog(cdp, sessionId)}`;
    try {
      // First visit: registered, stored, and at least one landing.
      const first = await waitFor('registration and a landing', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, sessionId);
        if (seen.loading) return seen;
        const a = seen.attrs;
        if (a['data-state'] === 'failed') throw new Error('the game failed to start');
        // The first landing is on the planet the run starts on, at 0 m; one above it has a height.
        seen.done = a['data-reply-registertask'] === 'ok' && Number(a['data-score'] || 0) > 0 &&
          Number(a['data-persisted'] || 0) >= 1;
        return seen;
      });
      if (!/^Orbit Hop · \d+ m$/.test(first.title)) throw new Error(`title after a landing: ${first.title}`);
      console.log(`landed: ${first.title}; ${first.attrs['data-event-landing']} landing(s)`);

      // The service holds the player: it logs in with the page's name and password, and its record
      // has a name and, once the page's upload has been answered, a height above zero.
      await waitFor('the upload of the height', async () => {
        const seen = await bodyAttributes(cdp, sessionId);
        seen.done = seen.attrs['data-reply-uploadhighscoretask'] === 'ok';
        return seen;
      });
      const login = await callApi(origin, ca, app, 'POST', '/user/login', { username: deviceId, password });
      if (login.status !== 200 || !login.json.userId) throw new Error(`login of the page's player: ${JSON.stringify(login)}`);
      const record = await callApi(origin, ca, app, 'GET', `/user/${login.json.userId}`);
      if (record.status !== 200 || record.json.id !== login.json.userId || !record.json.email || !(Number(record.json.score) > 0))
        throw new Error(`the player's record: ${JSON.stringify(record)}`);
      console.log(`the service's record of ${deviceId}: "${record.json.email}", score ${record.json.score}`);

      // The canvas is drawn: a screenshot of the page with a sky full of colours, not one flat fill.
      const shot = await cdp.send('Page.captureScreenshot', { format: 'png' }, sessionId);
      const shotFile = path.resolve('web-browser-test.png');
      fs.writeFileSync(shotFile, Buffer.from(shot.data, 'base64'));
      const colours = await colourCount(cdp, sessionId, shot.data);
      console.log(`screenshot ${shotFile}: ${colours} colours on the grid`);
      if (colours < 50) throw new Error(`the screenshot looks blank: ${colours} colours`);

      // A reload keeps the account: the second visit logs in and does not register.
      // The old page is marked, so that its state is not mistaken for the new one's.
      await cdp.send('Runtime.evaluate', { expression: 'document.body.setAttribute("data-old-page", "1")' }, sessionId);
      await cdp.send('Page.reload', {}, sessionId);
      await waitFor('a login after the reload', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, sessionId);
        if (seen.loading) return seen;
        const a = seen.attrs;
        if (a['data-old-page'] || !a['data-state']) return seen;
        if (a['data-reply-registertask']) throw new Error(`registered again after a reload: ${JSON.stringify(seen)}`);
        seen.done = a['data-reply-logintask'] === 'ok';
        return seen;
      });
      console.log('after the reload: logged in with the stored account');

      // A session of a set length by the built-in player: the page writes its run record when the
      // game quits, and the record replays natively and under node to the page's run events.
      await cdp.send('Runtime.evaluate', { expression: 'document.body.setAttribute("data-old-page", "1")' }, sessionId);
      const recordUrl = `${origin}/?autoplay&seed=23&frames=2400&record&device-id=${deviceId}`;
      console.log(`opening ${recordUrl}`);
      await cdp.send('Page.navigate', { url: recordUrl }, sessionId);
      await waitFor('the end of the recorded session', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, sessionId);
        if (seen.loading) return seen;
        const a = seen.attrs;
        if (a['data-old-page'] || !a['data-state']) return seen;
        if (a['data-state'] === 'failed') throw new Error('the recorded session failed');
        seen.done = a['data-state'] === 'ended';
        return seen;
      });
      const kept = await cdp.send('Runtime.evaluate', {
        expression: 'JSON.stringify({record: Module.FS.readFile("/run-record.txt", {encoding: "utf8"}), events: Module.orbitEventLines})',
        returnByValue: true,
      }, sessionId);
      if (kept.exceptionDetails) throw new Error(`the page kept no run record: ${JSON.stringify(kept.exceptionDetails)}`);
      const { record: pageRecord, events: pageEvents } = JSON.parse(kept.result.value);
      console.log(`the page's run record: ${pageRecord.length} bytes, ${pageEvents.length} events`);
      expectSameReplays({
        verify, nodeVerify, node: process.execPath, temp, name: 'browser session', record: pageRecord.trim(),
        sessionEvents: pageEvents,
      });
    } catch (e) {
      e.message += `\npage: ${await describe().catch((d) => d.message)}\nbrowser console:\n${cdp.console.join('\n')}` +
        `\nservice log:\n${cloud.log()}`;
      throw e;
    }
    await cdp.send('Browser.close').catch(() => {});
    console.log('PASS');
  } finally {
    for (const c of cleanups.reverse()) await c();
    try {
      fs.rmSync(temp, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    } catch (e) {
      console.log(`note: ${temp} not removed: ${e.message}`);
    }
  }
}

main().then(() => process.exit(0), (e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
