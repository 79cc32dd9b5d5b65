// The web build in headless Chromium, served by the real orbit-hop-cloud: the page registers a
// player (the service's record shows it), the built-in player lands on a planet above the first (read back from the
// page's data- attributes and title), a hidden page pauses the run, the canvas is drawn (a screenshot with many
// colours), the game's files
// come compressed, and a reload keeps the stored account (the second visit logs in instead of registering
// again). A file that does not come is told, and Retry loads the game once it is back; a page on an origin
// the service does not list says so in the console. Then, as on a phone (a slow link, touch): the page shows its progress while it loads, draws the
// game, and a touch starts the sound. Between the reload and the missing file: with the data API cut
// off the climb goes on; a reload keeps the best, its run and the diamond count that could not go up,
// and the next visit online sends them: the service (which replays the page's run) and the page end
// at those values. And a session of a set length keeps its run record, which replays to the same
// events natively and in the browser's code under node (the web build's verifier), and to the page's
// own run events. Another player, with storage of its own, watches that session's best from the
// leaderboard (key 1): the replay starts and ends at the height the service verified.
//
// node browser_test.mjs --cloud ORBIT_HOP_CLOUD --site WEB_BUILD_FOLDER --verify ORBIT_HOP_VERIFY
//                       --node-verify ORBIT_HOP_VERIFY_JS
// Exit 0: passed; 1: failed; 77: skipped (no Chromium, or no web build), with the reason.
// Chromium is driven over --remote-debugging-pipe; every wait is bounded.
import fs from 'node:fs';
import path from 'node:path';

import {
  argument, bodyAttributes, bodyAttributesWhileLoading, callApi, colourCount, evaluate, findChromium, newTab,
  pageLog, prepareSite, skip, startChromium, startCloud, startServiceFor, stop, throttle, waitFor, watchTransfers,
} from './browser_support.mjs';
import { expectSameReplays } from './replays.mjs';

const GAME_FILES = ['orbit-hop.js', 'orbit-hop.wasm', 'orbit-hop.data'];

// The page's preference file as the game wrote it (the int keys), read from its file system.
async function storedPrefs(cdp, session) {
  const text = await evaluate(cdp, session,
    'Module.FS.analyzePath("/persist/orbit-hop/prefs").exists ? ' +
    'Module.FS.readFile("/persist/orbit-hop/prefs", { encoding: "utf8" }) : ""');
  const values = {};
  for (const line of text.split('\n')) {
    const m = /^i (\S+) (-?\d+)$/.exec(line);
    if (m) values[m[1]] = Number(m[2]);
  }
  return values;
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

  const setup = prepareSite(cloudBin, site);
  const cleanups = [];
  try {
    const cloud = startServiceFor(cloudBin, setup);
    cleanups.push(() => stop(cloud.child, 'SIGTERM'));
    const origin = await cloud.listening;
    const ca = fs.readFileSync(path.join(setup.dev, 'cert.pem'));
    const { browser, cdp } = startChromium(chromium, setup.temp);
    cleanups.push(() => stop(browser, 'SIGKILL'));

    const { targetId, sessionId } = await newTab(cdp);
    await cdp.send('Network.enable', {}, sessionId);
    const transfers = watchTransfers(cdp, sessionId);
    const deviceId = `web-test-${process.pid}`;
    const url = `${origin}/?autoplay&seed=11&device-id=${deviceId}`;
    console.log(`opening ${url}`);
    await cdp.send('Page.navigate', { url }, sessionId);

    let describeSession = sessionId;
    const describe = async () => `${JSON.stringify(await bodyAttributes(cdp, describeSession))}\npage log:\n` +
      `${await pageLog(cdp, describeSession)}`;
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

      // A page that is hidden pauses the run, as a lost focus does. (Headless Chromium hides no
      // tab: the page is told so as a browser tells it.) Past the house ad the first run shows after
      // its first landing, under which nothing pauses.
      await waitFor('play past the first ad', async () => {
        const seen = await bodyAttributes(cdp, sessionId);
        seen.done = Number(seen.attrs['data-event-landing'] || 0) >= 4;
        return seen;
      });
      await evaluate(cdp, sessionId, `Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange')); true`);
      await waitFor('the pause of a hidden page', async () => {
        const shown = await evaluate(cdp, sessionId,
          `Module.orbitEvents.some((e) => e.event === 'menu' && e.name === 'PausePanel' && e.shown)`);
        return { shown, done: shown };
      });
      console.log('a hidden page paused the run');

      // The game's files came as brotli, fewer bytes over the wire than on disk.
      let wire = 0;
      for (const [, bytes] of transfers.bytes) wire += bytes;
      for (const name of GAME_FILES) {
        const at = `${origin}/${name}`;
        const encoding = transfers.encoding.get(at);
        const bytes = transfers.bytes.get(at);
        const size = fs.statSync(path.join(site, name)).size;
        if (encoding !== 'br' || !(bytes < size))
          throw new Error(`${name}: Content-Encoding "${encoding}", ${bytes} bytes over the wire for ${size} on disk`);
      }
      console.log(`first visit: ${wire} bytes over the wire in ${transfers.bytes.size} replies, the game's files as brotli`);

      // The service holds the player: it logs in with the page's name and password, and its record
      // has a name and, once the page's upload has been answered, a height above zero.
      await waitFor('the upload of the height', async () => {
        const seen = await bodyAttributes(cdp, sessionId);
        seen.done = seen.attrs['data-reply-uploadhighscoretask'] === 'ok';
        return seen;
      });
      const login = await callApi(origin, ca, setup.app, 'POST', '/user/login', { username: deviceId, password: setup.password });
      if (login.status !== 200 || !login.json.userId) throw new Error(`login of the page's player: ${JSON.stringify(login)}`);
      const record = await callApi(origin, ca, setup.app, 'GET', `/user/${login.json.userId}`);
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

      // Offline: the data API is cut off while the built-in player climbs on. Once a new best and a
      // diamond count have both failed to go up, a reload (without the built-in player, so nothing
      // changes any more) still holds them, and the run of that best, waiting in the outbox.
      await cdp.send('Network.setBlockedURLs', { urls: [`${origin}/mcm/api/*`] }, sessionId);
      const since = await evaluate(cdp, sessionId, 'Module.orbitEvents.length');
      await waitFor('a best and a diamond count that failed to go up', async () => {
        const failed = await evaluate(cdp, sessionId, `Module.orbitEvents.slice(${since})
          .filter((e) => e.event === 'reply' && !e.ok).map((e) => e.job)`);
        return { failed, done: failed.includes('UploadHighScoreTask') && failed.includes('UploadDiamondTask') };
      });
      // The browser's storage is written a moment after the game's store (a copy at a time): the reload
      // waits until what waits in the outbox is in it, as a player's next visit would find it.
      await waitFor('the waiting best and count kept in the browser storage', async () => {
        const prefs = await storedPrefs(cdp, sessionId);
        const idle = await evaluate(cdp, sessionId,
          '!!Module.orbitPersist && !Module.orbitPersist.running && !Module.orbitPersist.again');
        return { prefs, idle, done: idle && prefs.OUTBOX_DIAMOND !== undefined && prefs.OUTBOX_BEST === prefs.HIGHSCORE };
      });
      const quietUrl = `${origin}/?seed=11&device-id=${deviceId}`;
      await cdp.send('Page.navigate', { url: quietUrl }, sessionId);
      const offline = await waitFor('the offline visit', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, sessionId);
        if (seen.loading || seen.attrs['data-old-page'] || seen.attrs['data-reply-logintask'] !== 'failed-0') return seen;
        return { prefs: await storedPrefs(cdp, sessionId), done: true };
      });
      const held = offline.prefs;
      const atServiceOffline = await callApi(origin, ca, setup.app, 'GET', `/user/${login.json.userId}`);
      if (!(held.HIGHSCORE > Number(atServiceOffline.json.score)) || held.OUTBOX_BEST !== held.HIGHSCORE ||
          held.OUTBOX_RUN_BEST !== held.HIGHSCORE || held.OUTBOX_DIAMOND !== held.DIAMOND)
        throw new Error(`after the offline climb and a reload: ${JSON.stringify(held)}; the service holds ` +
          JSON.stringify(atServiceOffline.json));
      console.log(`offline and reloaded: best ${held.HIGHSCORE}, its run and ${held.DIAMOND} diamonds wait; the ` +
        `service holds ${atServiceOffline.json.score}`);

      // Online again, in a new visit: the outbox goes up, the service replays the page's run, and
      // device and service agree.
      await cdp.send('Page.navigate', { url: 'about:blank' }, sessionId);
      await cdp.send('Network.setBlockedURLs', { urls: [] }, sessionId);
      await cdp.send('Page.navigate', { url: quietUrl }, sessionId);
      const back = await waitFor('the outbox acknowledged', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, sessionId);
        if (seen.loading || seen.attrs['data-reply-logintask'] !== 'ok') return seen;
        const prefs = await storedPrefs(cdp, sessionId);
        return {
          prefs,
          done: prefs.OUTBOX_BEST === undefined && prefs.OUTBOX_DIAMOND === undefined && prefs.OUTBOX_RUN_BEST === undefined,
        };
      });
      const atService = await callApi(origin, ca, setup.app, 'GET', `/user/${login.json.userId}`);
      if (back.prefs.HIGHSCORE !== held.HIGHSCORE || back.prefs.DIAMOND !== held.DIAMOND ||
          Number(atService.json.score) !== held.HIGHSCORE || Number(atService.json.diamond) !== held.DIAMOND)
        throw new Error(`online again: the page holds ${JSON.stringify(back.prefs)}, the service ` +
          `${JSON.stringify(atService.json)}; offline it was ${JSON.stringify(held)}`);
      console.log(`online again: the service holds best ${atService.json.score} (its run replayed) and ` +
        `${atService.json.diamond} diamonds`);
      await cdp.send('Target.closeTarget', { targetId });

      // A file that does not come: a message and a Retry, which loads the game once the file is back.
      const aside = path.join(setup.temp, 'aside');
      fs.mkdirSync(aside);
      const wasmFiles = fs.readdirSync(setup.webRoot).filter((n) => n.startsWith('orbit-hop.wasm'));
      for (const n of wasmFiles) fs.renameSync(path.join(setup.webRoot, n), path.join(aside, n));
      const broken = await newTab(cdp);
      describeSession = broken.sessionId;
      await cdp.send('Page.navigate', { url: `${origin}/?device-id=${deviceId}` }, broken.sessionId);
      await waitFor('the message of a failed load', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, broken.sessionId);
        seen.done = Boolean(seen.attrs && seen.attrs['data-state'] === 'failed');
        return seen;
      });
      const shown = await evaluate(cdp, broken.sessionId, `({failed: !document.getElementById('failed').hidden,
        why: document.getElementById('why').textContent, retry: document.getElementById('retry').textContent})`);
      if (!shown.failed || !/orbit-hop\.wasm/.test(shown.why) || shown.retry !== 'Retry')
        throw new Error(`the failed load shows: ${JSON.stringify(shown)}`);
      for (const n of wasmFiles) fs.renameSync(path.join(aside, n), path.join(setup.webRoot, n));
      await evaluate(cdp, broken.sessionId, 'document.getElementById("retry").click()');
      await waitFor('the game after Retry', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, broken.sessionId);
        seen.done = Boolean(seen.attrs && seen.attrs['data-first-frame-ms']);
        return seen;
      });
      console.log(`a missing file: "${shown.why}"; Retry loaded the game once it was back`);
      await cdp.send('Target.closeTarget', { targetId: broken.targetId });

      // A page on an origin the service does not list (a second service serves it, and its game.toml
      // names the first): the console says which origin the service must list.
      // A copy of the site, its game.toml with more lines, served by a second service of its own.
      const serveCopy = async (name, moreSettings) => {
        const root = path.join(setup.temp, name);
        fs.mkdirSync(root);
        for (const n of fs.readdirSync(setup.webRoot)) fs.copyFileSync(path.join(setup.webRoot, n), path.join(root, n));
        fs.appendFileSync(path.join(root, 'game.toml'), moreSettings);
        const copy = startCloud(cloudBin, path.join(setup.dev, 'cloud.toml'), {
          ORBIT_HOP_CLOUD_port: '0', ORBIT_HOP_CLOUD_web_root: root,
          ORBIT_HOP_CLOUD_database: path.join(setup.temp, `${name}.sqlite`),
        });
        cleanups.push(() => stop(copy.child, 'SIGTERM'));
        return { root, origin: await copy.listening };
      };
      const { origin: mirrorOrigin } = await serveCopy('mirror', `UrlMcm = "${origin}/mcm/api"\n`);
      const elsewhere = await newTab(cdp);
      describeSession = elsewhere.sessionId;
      await cdp.send('Page.navigate', { url: `${mirrorOrigin}/?device-id=${deviceId}-elsewhere` }, elsewhere.sessionId);
      const refusal = await waitFor('the console line of a cross-origin refusal', async () => {
        const line = cdp.console.find((l) => l.includes(`refuses this page's origin ${mirrorOrigin}`));
        return { line, done: Boolean(line) };
      });
      if (!refusal.line.includes(origin)) throw new Error(`the line does not name the service: ${refusal.line}`);
      const offlineShot = await cdp.send('Page.captureScreenshot', { format: 'png' }, elsewhere.sessionId);
      fs.writeFileSync(path.resolve('web-browser-refused.png'), Buffer.from(offlineShot.data, 'base64'));
      console.log(`a page the service does not list: "${refusal.line}"`);
      await cdp.send('Target.closeTarget', { targetId: elsewhere.targetId });

      // A phone: a slow link and a touch screen, no built-in player.
      const phone = await newTab(cdp);
      describeSession = phone.sessionId;
      await throttle(cdp, phone.sessionId);
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 }, phone.sessionId);
      await cdp.send('Page.navigate', { url: `${origin}/?device-id=${deviceId}-phone` }, phone.sessionId);
      // Meanwhile the bar moves: some bytes of the files shown before the first picture.
      let progress = null;
      const drawn = await waitFor('the first picture over the slow link', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, phone.sessionId);
        if (seen.loading) return seen;
        const a = seen.attrs;
        if (a['data-state'] === 'failed') throw new Error('the game failed to load over the slow link');
        // The last look before the first picture, while some bytes have come and not all.
        if (!a['data-first-frame-ms'] && Number(a['data-loaded'] || 0) > 0 && (!progress || parseFloat(progress.bar) < 100)) {
          progress = await evaluate(cdp, phone.sessionId, `({bar: document.querySelector('#bar div').style.width,
            text: document.getElementById('loaded').textContent, shown: !document.getElementById('loading').hidden})`);
          const loadingShot = await cdp.send('Page.captureScreenshot', { format: 'png' }, phone.sessionId);
          fs.writeFileSync(path.resolve('web-browser-loading.png'), Buffer.from(loadingShot.data, 'base64'));
        }
        seen.done = Boolean(a['data-first-frame-ms']);
        return seen;
      });
      if (!progress || !progress.shown || !/ of /.test(progress.text) || !(parseFloat(progress.bar) > 0))
        throw new Error(`no progress shown while loading: ${JSON.stringify(progress)}`);
      console.log(`over 1.6 Mbit/s and 150 ms: "${progress.text}" shown while loading; first picture at ` +
        `${drawn.attrs['data-first-frame-ms']} ms`);
      if (await evaluate(cdp, phone.sessionId, '!document.getElementById("loading").hidden'))
        throw new Error('the loading note stays over the game');
      const phoneShot = await cdp.send('Page.captureScreenshot', { format: 'png' }, phone.sessionId);
      fs.writeFileSync(path.resolve('web-browser-phone.png'), Buffer.from(phoneShot.data, 'base64'));
      const phoneColours = await colourCount(cdp, phone.sessionId, phoneShot.data);
      if (phoneColours < 50) throw new Error(`the game over the slow link looks blank: ${phoneColours} colours`);

      // The sound waits for a gesture; a touch that ends starts it.
      const before = await waitFor('the game\'s audio context', async () => {
        const state = await evaluate(cdp, phone.sessionId, 'Module.orbitSoundState()');
        return { state, done: state !== 'none' };
      });
      if (before.state !== 'suspended') throw new Error(`the sound ran before any gesture: ${before.state}`);
      const point = [{ x: 270, y: 700 }];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point }, phone.sessionId);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }, phone.sessionId);
      await waitFor('the sound after a touch', async () => {
        const state = await evaluate(cdp, phone.sessionId, 'Module.orbitSoundState()');
        return { state, done: state === 'running' };
      });
      console.log('a touch started the sound');
      await cdp.send('Target.closeTarget', { targetId: phone.targetId });

      // A session of a set length by the built-in player, on a copy of the site without house ads
      // (a second service serves it): an ad's hold would stand between the page's loop ticks, which
      // the events count, and the game ticks a run record counts. The page writes its run record
      // when the game quits; the record replays natively and under node to the page's run events.
      const { root: plainRoot, origin: plainOrigin } = await serveCopy('no-ads', '\n[ads]\nfill_rate = 0\n');
      const recorded = await newTab(cdp);
      describeSession = recorded.sessionId;
      await cdp.send('Page.navigate', { url: `${plainOrigin}/?autoplay&seed=23&frames=2400&record&device-id=${deviceId}-rec` },
        recorded.sessionId);
      await waitFor('the end of the recorded session', async () => {
        const seen = await bodyAttributesWhileLoading(cdp, recorded.sessionId);
        if (seen.loading) return seen;
        if (seen.attrs['data-state'] === 'failed') throw new Error('the recorded session failed');
        seen.done = seen.attrs['data-state'] === 'ended';
        return seen;
      });
      const kept = await evaluate(cdp, recorded.sessionId,
        `({record: Module.FS.readFile('/run-record.txt', {encoding: 'utf8'}), events: Module.orbitEventLines})`);
      console.log(`the page's run record: ${kept.record.length} bytes, ${kept.events.length} events`);
      expectSameReplays({
        verify, nodeVerify, node: process.execPath, temp: setup.temp, name: 'browser session', record: kept.record.trim(),
        sessionEvents: kept.events,
      });

      // Another player, in a browser context of its own (its own stored account), watches the
      // recorded session's best from the leaderboard: key 1 is the first row's Watch; the replay
      // starts at the height the service verified and ends there. The session's last upload may
      // still be on its way when the page has ended, so the best can only rise from the first
      // verified one read here: the row and the replay are held to what the service lists then.
      const recLogin = await callApi(plainOrigin, ca, setup.app, 'POST', '/user/login',
        { username: `${deviceId}-rec`, password: setup.password });
      const best = await waitFor('the recorded best kept with its run at the service', async () => {
        const r = await callApi(plainOrigin, ca, setup.app, 'GET', `/user/${recLogin.json.userId}`);
        return { json: r.json, done: Boolean(r.json && r.json.runId && Number(r.json.score) > 0) };
      });
      const verified = Number(best.json.score);
      await cdp.send('Target.closeTarget', { targetId: recorded.targetId });
      fs.writeFileSync(path.join(plainRoot, 'watch.txt'), '30 press leaderboard\n');
      const watcher = await newTab(cdp, (await cdp.send('Target.createBrowserContext', {})).browserContextId);
      describeSession = watcher.sessionId;
      await cdp.send('Page.navigate', { url: `${plainOrigin}/?script=watch.txt&device-id=${deviceId}-watcher` },
        watcher.sessionId);
      const watcherEvents = (kind) => evaluate(cdp, watcher.sessionId,
        `(Module.orbitEvents || []).filter((e) => e.event === '${kind}')`).catch(() => []);
      const board = await waitFor('the first row of the leaderboard', async () => {
        const rows = await watcherEvents('rank-row');
        return { rows, done: rows.some((r) => r.no === 1) };
      });
      const listed = parseInt(board.rows.find((r) => r.no === 1).result, 10);
      if (!(listed >= verified)) throw new Error(`the first row shows ${listed} m; the service had verified ${verified}`);
      // Pressed until the panel takes it: the rows may be laid out a frame after they are told.
      await waitFor('the Watch of the first row taken', async () => {
        for (const type of ['keyDown', 'keyUp'])
          await cdp.send('Input.dispatchKeyEvent', { type, key: '1', code: 'Digit1', windowsVirtualKeyCode: 49 }, watcher.sessionId);
        const asked = await watcherEvents('watch-asked');
        return { asked, done: asked.length > 0 };
      });
      const ended = await waitFor('the end of the replay', async () => {
        const [started, end] = [await watcherEvents('replay-started'), await watcherEvents('replay-ended')];
        return { started, end, done: end.length > 0 };
      });
      const [started] = ended.started, [end] = ended.end;
      if (ended.started.length !== 1 || !(started.height >= listed) || end.height !== started.height || !end.matched ||
          end.closed)
        throw new Error(`the watched replay: ${JSON.stringify(ended)}; the first row showed ${listed} m`);
      fs.writeFileSync(path.resolve('web-browser-replay.png'),
        Buffer.from((await cdp.send('Page.captureScreenshot', { format: 'png' }, watcher.sessionId)).data, 'base64'));
      console.log(`watched from the leaderboard: "${started.name}" replayed to ${end.height} m, as the service verified`);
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
      fs.rmSync(setup.temp, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    } catch (e) {
      console.log(`note: ${setup.temp} not removed: ${e.message}`);
    }
  }
}

main().then(() => process.exit(0), (e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
