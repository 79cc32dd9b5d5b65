// The web build's figures in headless Chromium against the real orbit-hop-cloud, with the browser's
// own network throttling: the bytes of a first visit, the time to the first picture over a phone's
// link (1.6 Mbit/s, 150 ms) with the progress shown meanwhile, and new pictures a second in play at
// 390x844 and device pixel ratio 1 (and 3). Prints them; asserts nothing. Screenshots of the loading
// page and of play land in the working folder.
//
// node bench/web/browser_figures.mjs --cloud build/dev/service/orbit-hop-cloud --site build/web
import fs from 'node:fs';
import path from 'node:path';

import {
  argument, evaluate, findChromium, newTab, prepareSite, sleep, startChromium, startServiceFor, stop, throttle,
  waitFor, watchTransfers, bodyAttributesWhileLoading,
} from '../../tests/web/browser_support.mjs';

async function firstVisit(cdp, origin) {
  const tab = await newTab(cdp);
  await cdp.send('Network.enable', {}, tab.sessionId);
  const transfers = watchTransfers(cdp, tab.sessionId);
  await cdp.send('Page.navigate', { url: `${origin}/?device-id=bench-first` }, tab.sessionId);
  await waitFor('the first picture', async () => {
    const seen = await bodyAttributesWhileLoading(cdp, tab.sessionId);
    return { done: Boolean(seen.attrs && seen.attrs['data-first-frame-ms']) };
  });
  await sleep(3000);  // the account's first requests
  let bytes = 0;
  for (const [, n] of transfers.bytes) bytes += n;
  console.log(`first visit: ${(bytes / 1e6).toFixed(3)} MB over the wire in ${transfers.bytes.size} replies`);
  for (const [url, n] of transfers.bytes)
    if (n > 10000) console.log(`  ${url.replace(origin, '')}: ${n} bytes (${transfers.encoding.get(url) || 'identity'})`);
  await cdp.send('Target.closeTarget', { targetId: tab.targetId });
}

async function slowLink(cdp, origin) {
  const tab = await newTab(cdp);
  await throttle(cdp, tab.sessionId);
  await cdp.send('Page.navigate', { url: `${origin}/?device-id=bench-slow` }, tab.sessionId);
  let shot = false;
  const samples = [];
  const seen = await waitFor('the first picture over the slow link', async () => {
    const s = await bodyAttributesWhileLoading(cdp, tab.sessionId);
    if (!s.attrs) return s;
    const loaded = Number(s.attrs['data-loaded'] || 0);
    if (!s.attrs['data-first-frame-ms'] && loaded > 0) samples.push(loaded);
    if (!shot && loaded > 800000) {
      shot = true;
      const png = await cdp.send('Page.captureScreenshot', { format: 'png' }, tab.sessionId);
      fs.writeFileSync(path.resolve('web-loading.png'), Buffer.from(png.data, 'base64'));
    }
    s.done = Boolean(s.attrs['data-first-frame-ms']);
    return s;
  }, 60000);
  console.log(`over 1.6 Mbit/s and 150 ms: first picture at ${seen.attrs['data-first-frame-ms']} ms after the ` +
    `navigation; ${samples.length} progress readings before it (${samples.slice(0, 6).join(', ')}, ...)`);
  await cdp.send('Target.closeTarget', { targetId: tab.targetId });
}

async function picturesPerSecond(cdp, origin, ratio) {
  const tab = await newTab(cdp);
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: 390, height: 844, deviceScaleFactor: ratio, mobile: true,
  }, tab.sessionId);
  await cdp.send('Page.navigate', { url: `${origin}/?autoplay&seed=5&device-id=bench-play-${ratio}` }, tab.sessionId);
  // Past the first landings (the house ad that the first run may show comes before them).
  await waitFor('play', async () => {
    const s = await bodyAttributesWhileLoading(cdp, tab.sessionId);
    return { done: Boolean(s.attrs && Number(s.attrs['data-event-landing'] || 0) >= 3) };
  });
  const result = await evaluate(cdp, tab.sessionId, `new Promise((resolve) => {
    const frames0 = Module.orbitFrames;
    let refreshes = 0;
    const t0 = performance.now();
    (function count() { refreshes++; if (performance.now() - t0 < 5000) requestAnimationFrame(count); else
      resolve({ pictures: Module.orbitFrames - frames0, refreshes, seconds: (performance.now() - t0) / 1000 }); })();
  })`);
  const png = await cdp.send('Page.captureScreenshot', { format: 'png' }, tab.sessionId);
  fs.writeFileSync(path.resolve(`web-play-dpr${ratio}.png`), Buffer.from(png.data, 'base64'));
  console.log(`in play at 390x844, device pixel ratio ${ratio}: ${(result.pictures / result.seconds).toFixed(1)} new ` +
    `pictures a second (${(result.refreshes / result.seconds).toFixed(1)} refreshes a second)`);
  await cdp.send('Target.closeTarget', { targetId: tab.targetId });
}

async function main() {
  const cloudBin = argument('--cloud');
  const site = argument('--site');
  const chromium = findChromium();
  if (!cloudBin || !site || !chromium) throw new Error('usage: --cloud ORBIT_HOP_CLOUD --site WEB_BUILD (and Chromium on PATH)');
  const setup = prepareSite(cloudBin, site);
  const cloud = startServiceFor(cloudBin, setup);
  const { browser, cdp } = startChromium(chromium, setup.temp, '390,844');
  try {
    const origin = await cloud.listening;
    await firstVisit(cdp, origin);
    await slowLink(cdp, origin);
    await picturesPerSecond(cdp, origin, 1);
    await picturesPerSecond(cdp, origin, 3);
  } finally {
    await stop(browser, 'SIGKILL');
    await stop(cloud.child, 'SIGTERM');
    fs.rmSync(setup.temp, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

main().then(() => process.exit(0), (e) => {
  console.log(`failed: ${e.stack || e}`);
  process.exit(1);
});
