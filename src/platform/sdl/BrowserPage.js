// What the SDL backend asks of the page in the browser build (SdlApp.cpp), linked in with
// --js-library: the persistent folder (emscripten's IndexedDB file system mounted on the save
// folder) and a word to the page when the first frame is drawn.
mergeInto(LibraryManager.library, {
  // The page's shell may time its start from this (Module.onFirstFrame).
  upshot_first_frame_drawn: function () {
    if (Module.onFirstFrame) Module.onFirstFrame();
  },

  // The game's vibration: the browser's call where it has one (phones; not desktop Safari).
  upshot_can_vibrate: function () {
    return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0;
  },
  upshot_vibrate: function (milliseconds) {
    // A page not yet touched may not vibrate; the browser then ignores the call.
    try { navigator.vibrate(milliseconds); } catch (e) { }
  },

  // The screen, read when the page starts and after each resize only (reading the page's layout
  // every frame would cost a phone's main thread): eight doubles at `out`: the canvas's CSS
  // width and height, the device pixel ratio, the safe-area insets top, right, bottom and left
  // (CSS pixels), and 1 when the primary pointer is a finger.
  upshot_read_screen: function (out) {
    const canvas = Module.canvas;
    const box = canvas.getBoundingClientRect();
    let insets = [0, 0, 0, 0];
    const probe = document.getElementById('safe-area');
    if (probe) {
      const style = getComputedStyle(probe);
      insets = [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft]
        .map(function (v) { return parseFloat(v) || 0; });
    }
    const finger = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    const values = [box.width, box.height, window.devicePixelRatio || 1].concat(insets)
      .concat([finger ? 1 : 0]);
    for (let i = 0; i < values.length; ++i) HEAPF64[(out >> 3) + i] = values[i];
  },

  // Sets the int at `flag` to 1 whenever the screen may have changed shape.
  upshot_watch_screen: function (flag) {
    const changed = function () { HEAP32[flag >> 2] = 1; };
    window.addEventListener('resize', changed);
    window.addEventListener('orientationchange', changed);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', changed);
  },

  // Shares a game: the phone's share sheet where the browser has one, else the clipboard. Both
  // answer later (a promise); the game tells the player at once what was asked. The page keeps
  // the last text shared (Module.lastShare) for its tests. Returns 1 shared, 2 copied, 0 neither.
  upshot_page_share: function (textPointer) {
    const text = UTF8ToString(textPointer);
    Module.lastShare = text;
    try {
      if (typeof navigator.share === 'function') {
        navigator.share({ text: text }).catch(function () { });
        return 1;
      }
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).catch(function () { });
        return 2;
      }
    } catch (e) { }
    return 0;
  },

  $upshotSaves: { busy: false, again: false },

  // Mounts IndexedDB on the folder, loads it, then calls upshot_web_folder_loaded().
  upshot_mount_persistent_folder__deps: ['$upshotSaves'],
  upshot_mount_persistent_folder: function (dirPointer) {
    const dir = UTF8ToString(dirPointer);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    // The page calls it too, when it is hidden or closed.
    Module.upshotWriteSaves = function () { _upshot_write_persistent_folder(); };
    FS.syncfs(true, function (error) {
      if (error) console.warn('upshot: the saved data could not be read: ' + error);
      _upshot_web_folder_loaded();
    });
  },

  // Writes the mounted folder back to IndexedDB: one write at a time, a change made while one
  // runs is written by the next. IndexedDB writes it in one transaction, so a page closed in the
  // middle keeps the previous content.
  upshot_write_persistent_folder__deps: ['$upshotSaves'],
  upshot_write_persistent_folder: function () {
    if (upshotSaves.busy) { upshotSaves.again = true; return; }
    upshotSaves.busy = true;
    FS.syncfs(false, function (error) {
      upshotSaves.busy = false;
      if (error) console.warn('upshot: the saved data could not be written: ' + error);
      if (upshotSaves.again) { upshotSaves.again = false; _upshot_write_persistent_folder(); }
    });
  },
});
