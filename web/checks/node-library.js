// The page's calls (web/library.js) as a program under node has them: nothing to copy into the
// browser's storage, since the verifier never keeps its preferences.
mergeInto(LibraryManager.library, {
  orbit_persist: function () {},
});
