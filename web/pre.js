// The page's side of the game, run before the game's main: the browser's storage, the
// configuration, the address's query as options, the events the game reports, the log, the
// sound's start and the pictures drawn. (index.html has loaded the files before this runs.)
Module.arguments = Module.arguments || [];
Module.orbitScriptRan = true;

// The log goes to the console at its own level and to a <pre id="log"> kept hidden on the page,
// where a test that reads the page back finds it.
Module.printErr = function (text) {
  if (/^\S+ \S+ WARN  /.test(text)) console.warn(text);
  else if (/^\S+ \S+ ERROR /.test(text) || /: fatal: |^Aborted/.test(text)) console.error(text);
  else console.info(text);
  var log = document.getElementById('log');
  if (!log) {
    log = document.body.appendChild(document.createElement('pre'));
    log.id = 'log';
    log.hidden = true;
  }
  log.textContent += text + '\n';
};
Module.print = Module.printErr;
window.addEventListener('error', function (e) {
  Module.printErr('page error: ' + e.message);
});
window.addEventListener('unhandledrejection', function (e) {
  Module.printErr('page error: ' + e.reason);
});
Module.preRun = Module.preRun || [];

// What the game reports (one JSON object a line on /dev/orbit-events) lands on the page: counts
// and last values as data- attributes of <body>, the height in the title; the lines as they came
// in Module.orbitEventLines, for a test that compares them with another build's.
Module.orbitEvents = [];
Module.orbitEventLines = [];
Module.onOrbitEvent = function (e) {
  Module.orbitEvents.push(e);
  var body = document.body;
  var name = 'data-event-' + e.event;
  body.setAttribute(name, String(Number(body.getAttribute(name) || 0) + 1));
  if (e.event === 'landing') {
    body.setAttribute('data-score', String(e.score));
    document.title = 'Orbit Hop \u00b7 ' + e.score + ' m';
  } else if (e.event === 'reply') {
    body.setAttribute('data-reply-' + String(e.job).toLowerCase(), e.ok ? 'ok' : 'failed-' + e.status);
  }
  window.dispatchEvent(new CustomEvent('orbit-hop-event', { detail: e }));
};

(function () {
  var line = [];
  var decoder = new TextDecoder();
  Module.orbitEventByte = function (byte) {
    if (byte === null || byte === undefined) return;
    if (byte !== 10) {
      line.push(byte);
      return;
    }
    var text = decoder.decode(new Uint8Array(line));
    line = [];
    Module.orbitEventLines.push(text);
    try {
      Module.onOrbitEvent(JSON.parse(text));
    } catch (err) {
      console.warn('orbit-hop: unreadable event line: ' + text);
    }
  };
})();

// Options the address may carry: ?autoplay&seed=7&device-id=NAME&frames=N&mute&debug&script=URL;
// &record keeps the session's run record, written when the game quits, in /run-record.txt.
function orbitQueryOptions() {
  var flags = ['autoplay', 'mute', 'debug'];
  var values = ['seed', 'device-id', 'frames'];
  var query = new URLSearchParams(location.search);
  flags.forEach(function (f) {
    if (query.has(f)) Module.arguments.push('--' + f);
  });
  values.forEach(function (v) {
    if (query.get(v)) Module.arguments.push('--' + v, query.get(v));
  });
  if (query.has('record')) Module.arguments.push('--record', '/run-record.txt');
  return query.get('script');
}

// A file fetched from beside the page into the virtual file system before main runs.
function orbitFetchInto(url, path, onDone) {
  var id = 'orbit-fetch-' + path;
  addRunDependency(id);
  fetch(url, { cache: 'no-store' })
    .then(function (r) { return r.ok ? r.text() : null; })
    .catch(function () { return null; })
    .then(function (text) {
      if (text !== null) {
        FS.writeFile(path, text);
        onDone();
      }
      removeRunDependency(id);
    });
}

Module.preRun.push(function () {
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  ENV.XDG_DATA_HOME = '/persist';
  addRunDependency('orbit-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('orbit-hop: the browser storage was not read: ' + err);
    removeRunDependency('orbit-storage');
  });

  FS.createDevice('/dev', 'orbit-events', null, Module.orbitEventByte);
  Module.arguments.push('--events', '/dev/orbit-events');

  // The deployment's settings (AppID, AppKey, accountPassword, ...) sit beside the page; without
  // them the game plays offline.
  orbitFetchInto('game.toml', '/game.toml', function () { Module.arguments.push('--config', '/game.toml'); });
  var script = orbitQueryOptions();
  if (script) orbitFetchInto(script, '/script.txt', function () { Module.arguments.push('--script', '/script.txt'); });
  document.body.setAttribute('data-state', 'starting');
});

Module.onRuntimeInitialized = function () {
  document.body.setAttribute('data-state', 'running');
};

Module.onAbort = function (what) {
  if (Module.orbitFailed) Module.orbitFailed('the game stopped: ' + what);
};

// Pictures drawn: the first takes the loading note down; all are counted, for a test to read
// the frame rate from.
Module.orbitFrames = 0;
Module.onFrameDrawn = function () {
  if (Module.orbitFrames++ > 0) return;
  var loading = document.getElementById('loading');
  if (loading) loading.hidden = true;
  document.body.setAttribute('data-first-frame-ms', String(Math.round(performance.now())));
};

// Sound: a browser starts an audio context only inside a gesture that lets it (a touchend does, a
// touchstart does not), and may suspend it again later. Each such event tries again while the
// context SDL2 made is not running; <body data-sound> tells its state.
(function () {
  function context() { return Module.SDL2 && Module.SDL2.audioContext; }
  function note(ctx) { document.body.setAttribute('data-sound', ctx.state); }
  function tryStart() {
    var ctx = context();
    if (!ctx) return;
    if (!ctx.orbitWatched) {
      ctx.orbitWatched = true;
      ctx.addEventListener('statechange', function () { note(ctx); });
    }
    note(ctx);
    if (ctx.state !== 'running') ctx.resume().then(function () { note(ctx); }, function () {});
  }
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (name) {
    document.addEventListener(name, tryStart, true);
  });
  Module.orbitSoundState = function () { var ctx = context(); return ctx ? ctx.state : 'none'; };
})();

// A request that got no reply the page may read: the browser does not say whether the service
// was down or refused this page's origin. A request that needs no permission (no-cors) tells:
// once per page, the console then names the origin the service must list.
(function () {
  var told = false;
  Module.onNoReply = function (url) {
    if (told) return;
    var target;
    try { target = new URL(url, location.href); } catch (e) { return; }
    if (target.origin === location.origin) return;
    told = true;
    fetch(target.origin + '/healthz', { mode: 'no-cors', cache: 'no-store' }).then(function () {
      console.error('orbit-hop: the service at ' + target.origin + ' answers but refuses this page\'s origin ' +
        location.origin + ': its cors_origins must list ' + location.origin);
    }, function () {
      console.warn('orbit-hop: the service at ' + target.origin + ' cannot be reached');
      told = false;
    });
  };
})();

// Each finished copy into IndexedDB is counted, so that a test knows when a reload keeps the prefs.
Module.onPersisted = function () {
  var body = document.body;
  body.setAttribute('data-persisted', String(Number(body.getAttribute('data-persisted') || 0) + 1));
};

Module.onGameEnded = function (code) {
  document.body.setAttribute('data-state', code === 0 ? 'ended' : 'failed');
  var note = document.getElementById('ended');
  if (note) note.hidden = false;
};
