// The C side's calls into the page (declared extern "C" where they are used).
mergeInto(LibraryManager.library, {
  // Copies the persistent folder into IndexedDB. One copy at a time: a write that comes while one
  // runs is picked up by one more copy after it.
  orbit_persist__deps: ['$FS'],
  orbit_persist: function () {
    if (Module.orbitPersist === undefined) Module.orbitPersist = { running: false, again: false };
    var state = Module.orbitPersist;
    if (state.running) {
      state.again = true;
      return;
    }
    state.running = true;
    var done = function (err) {
      if (err) console.warn('orbit-hop: the browser storage was not written: ' + err);
      if (state.again) {
        state.again = false;
        FS.syncfs(false, done);
        return;
      }
      state.running = false;
      if (Module.onPersisted) Module.onPersisted();
    };
    FS.syncfs(false, done);
  },

  // The page's origin (scheme, host, port), in memory the caller frees.
  orbit_page_origin__deps: ['malloc'],
  orbit_page_origin: function () {
    var size = lengthBytesUTF8(location.origin) + 1;
    var text = _malloc(size);
    stringToUTF8(location.origin, text, size);
    return text;
  },

  // A new picture is on the canvas (web/pre.js counts them).
  orbit_frame_drawn: function () {
    if (Module.onFrameDrawn) Module.onFrameDrawn();
  },

  // A request to `url` got no reply the page may read (web/pre.js finds out why, once).
  orbit_no_reply: function (url) {
    if (Module.onNoReply) Module.onNoReply(UTF8ToString(url));
  },

  // Also brings in what SDL2's own JavaScript calls, which emscripten adds only for its own SDL
  // port (autoResumeAudioContext: SDL2 hands it its audio context; web/pre.js keeps trying to start
  // the sound itself). Every build links this function, as main calls it.
  orbit_game_ended__deps: ['$autoResumeAudioContext', '$dynCall'],
  orbit_game_ended: function (code) {
    if (Module.onGameEnded) Module.onGameEnded(code);
  },
});
