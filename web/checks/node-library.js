// The page's calls (web/library.js) as a program under node has them: nothing to copy into the
// browser's storage (the verifier never keeps its preferences), no page to tell of a request that
// got no reply (the verifier sends none).
mergeInto(LibraryManager.library, {
  orbit_persist: function () {},
  orbit_no_reply: function (url) {},
});
