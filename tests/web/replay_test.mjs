// Records made by the native game (headless: the built-in player climbing, and scripted taps that
// lose runs and restart them) replay to the same events natively and in the browser's code under
// node, and to the run events of the sessions that made them.
//
// node replay_test.mjs --game ORBIT_HOP --verify ORBIT_HOP_VERIFY --node-verify ORBIT_HOP_VERIFY_JS
// Exit 0: passed; 1: failed; 77: skipped (no web build), with the reason.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { argument, skip } from './browser_support.mjs';
import { expectSameReplays, linesOf } from './replays.mjs';

function main() {
  const game = argument('--game'), verify = argument('--verify'), nodeVerify = argument('--node-verify');
  if (!nodeVerify || !fs.existsSync(nodeVerify)) skip(`no node build of the verifier (${nodeVerify || 'not configured'}; run scripts/web)`);
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'orbit-replay-test-'));
  try {
    let taps = '2 press start\n';
    for (let t = 40; t < 2400; t += 37) taps += `${t} tap\n`;
    taps += '700 press restart\n1500 press restart\n';
    const sessions = [
      { name: 'climber', seed: 11, frames: 6000, autoplay: true, script: '' },
      { name: 'climber-2', seed: 90210, frames: 6000, autoplay: true, script: '' },
      { name: 'tapper', seed: 5, frames: 2400, autoplay: false, script: taps },
    ];
    for (const s of sessions) {
      const file = (suffix) => path.join(temp, `${s.name}.${suffix}`);
      fs.writeFileSync(file('script'), s.script);
      const args = ['--headless', '--frames', String(s.frames), '--seed', String(s.seed), '--prefs', file('prefs'),
        '--device-id', s.name, '--script', file('script'), '--events', file('events'), '--record', file('record')];
      if (s.autoplay) args.push('--autoplay');
      // No house ad: its hold would stand between the loop's ticks, which the events count, and the game's.
      const played = spawnSync(game, args, { encoding: 'utf8', timeout: 300000, env: { ...process.env, ORBIT_HOP_ads_fill_rate: '0' } });
      if (played.status !== 0) throw new Error(`${s.name}: the game exited with ${played.status}: ${played.stderr.slice(-2000)}`);
      const record = fs.readFileSync(file('record'), 'utf8').trim();
      expectSameReplays({
        verify, nodeVerify, node: process.execPath, temp, name: s.name, record,
        sessionEvents: linesOf(fs.readFileSync(file('events'), 'utf8')),
      });
    }
    console.log('PASS');
  } finally {
    fs.rmSync(temp, { recursive: true, force: true });
  }
}

try {
  main();
  process.exit(0);
} catch (e) {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
}
