// A run record replayed by the native verifier and by the browser's code under node (the web
// build's orbit-hop-verify.js), each writing the replay's events: the two logs must be the same,
// byte for byte, and the replay's run events those of the session that made the record.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const RUN_EVENTS = ['run-started', 'tap', 'landing', 'loss', 'continue', 'restart', 'diamond-collected'];

// The events a run's seed and moves decide, one line each as written. The count a collected
// diamond shows starts from the stored count, which a session's store and a replay's empty one
// need not share: that count is left out.
export function runEvents(lines) {
  return lines
    .filter((line) => RUN_EVENTS.some((kind) => line.includes(`"event":"${kind}"`)))
    .map((line) => (line.includes('"event":"diamond-collected"') ? line.replace(/,"count":\d+/, '') : line));
}

export function linesOf(text) {
  return text.split('\n').filter((line) => line !== '');
}

function replay(command, args, record, eventsFile, what) {
  const run = spawnSync(command, [...args, '--events', eventsFile], { input: record, encoding: 'utf8', timeout: 300000 });
  if (run.error) throw new Error(`${what}: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`${what} exited with ${run.status}: ${run.stderr}`);
  const proof = JSON.parse(run.stdout.trim());
  return { proof, events: linesOf(fs.readFileSync(eventsFile, 'utf8')) };
}

// The first line where two logs part, for a message that shows it.
function firstDifference(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return `line ${i + 1}:\n  ${a[i]}\n  ${b[i]}`;
  return 'none';
}

// Replays the record both ways; throws, saying where, unless both give the same events and
// height, and those events hold the session's run events. Returns the native replay's proof.
export function expectSameReplays({ verify, nodeVerify, node, temp, name, record, sessionEvents }) {
  const native = replay(verify, [], record, path.join(temp, `${name}.native.events`), `native replay of ${name}`);
  const web = replay(node, [nodeVerify], record, path.join(temp, `${name}.node.events`), `node replay of ${name}`);
  if (native.events.join('\n') !== web.events.join('\n'))
    throw new Error(`${name}: the replays' events differ at ${firstDifference(native.events, web.events)}`);
  if (JSON.stringify(native.proof) !== JSON.stringify(web.proof))
    throw new Error(`${name}: native ${JSON.stringify(native.proof)}, node ${JSON.stringify(web.proof)}`);
  const session = runEvents(sessionEvents), replayed = runEvents(native.events);
  if (!session.some((line) => line.includes('"event":"landing"'))) throw new Error(`${name}: the session never landed`);
  if (session.join('\n') !== replayed.join('\n'))
    throw new Error(`${name}: the replay's run events differ from the session's at ${firstDifference(session, replayed)}`);
  console.log(`${name}: ${native.events.length} events alike natively and under node; height ${native.proof.height}`);
  return native.proof;
}
