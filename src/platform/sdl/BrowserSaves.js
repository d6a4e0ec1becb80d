// The page's save folder (SdlApp.cpp), linked in with --js-library: emscripten's IndexedDB file
// system mounted on the folder, with three things of our own around it.
//  - One tab saves: the Web Locks API gives the folder to the first tab; a second one plays on
//    without saving and says so (Storage::RefuseSaves through upshot_web_saves_refused).
//  - The restore goes entry by entry: each stored entry is judged by the game's own rules
//    (upshot_web_check_stored_entry, StoredEntryCheck.cpp), restored on its own, and a bad one
//    is logged, skipped and removed; nothing outside the folder is ever written from storage.
//  - The write-back reports its failures (a full quota above all) to the game, which shows
//    them, and tries again until it succeeds.
mergeInto(LibraryManager.library, {
  $upshotSaves: { busy: false, again: false, retry: null, dir: '' },

  // Asks for the folder's lock; calls done(true) when this tab holds it (or the browser has no
  // locks: then there is no other tab it could see), done(false) when another tab does.
  $upshotClaimSaves: function (dir, done) {
    if (typeof navigator === 'undefined' || !navigator.locks || !navigator.locks.request) {
      done(true);
      return;
    }
    let answered = false;
    navigator.locks.request('upshot saves ' + dir, { ifAvailable: true }, function (lock) {
      answered = true;
      done(lock !== null);
      // Held for the life of the page: the promise never settles.
      return lock ? new Promise(function () { }) : undefined;
    }).catch(function (error) {
      console.warn('upshot: no lock on the saved data (' + error + '); saving without one');
      if (!answered) done(true);
    });
  },

  // Reads every stored entry of the folder's database, then restores them (upshotRestoreEntries).
  $upshotRestoreSaves__deps: ['$upshotRestoreEntries'],
  $upshotRestoreSaves: function (dir, done) {
    IDBFS.getDB(dir, function (error, db) {
      if (error) {
        console.warn('upshot: the saved data could not be opened: ' + error);
        done();
        return;
      }
      const entries = [];
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
        const cursor = transaction.objectStore(IDBFS.DB_STORE_NAME).openCursor();
        cursor.onsuccess = function (event) {
          const at = event.target.result;
          if (!at) return;
          entries.push({ key: at.primaryKey, value: at.value });
          at.continue();
        };
      } catch (e) {
        console.warn('upshot: the saved data could not be read: ' + e);
        done();
        return;
      }
      transaction.onerror = function (event) {
        event.preventDefault();
      };
      transaction.oncomplete = function () { upshotRestoreEntries(dir, db, entries, done); };
    });
  },

  // Restores the good stored entries ({key, value} each) into the folder and removes the bad
  // ones from the database `db`; then calls done().
  $upshotRestoreEntries__deps: ['$upshotJudgeEntry'],
  $upshotRestoreEntries: function (dir, db, entries, done) {
    const bad = [];
    const good = [];
    entries.forEach(function (entry) {
      const verdict = upshotJudgeEntry(dir, entry.key, entry.value);
      if (verdict.ok) good.push({ verdict: verdict, value: entry.value });
      else bad.push({ key: entry.key, reason: verdict.reason });
    });
    // Folders before the files in them.
    good.sort(function (a, b) {
      return a.verdict.path < b.verdict.path ? -1 : a.verdict.path > b.verdict.path ? 1 : 0;
    });
    good.forEach(function (entry) {
      const v = entry.verdict;
      try {
        if (v.folder) {
          FS.mkdirTree(v.path);
        } else {
          FS.mkdirTree(PATH.dirname(v.path));
          const c = entry.value.contents;
          FS.writeFile(v.path, new Uint8Array(c.buffer, c.byteOffset, c.byteLength));
        }
        FS.chmod(v.path, v.mode);
        if (v.timestamp > 0) FS.utime(v.path, v.timestamp, v.timestamp);
      } catch (e) {
        bad.push({ key: v.path, reason: 'it could not be restored (' + e + ')' });
      }
    });
    if (bad.length === 0) {
      done();
      return;
    }
    bad.forEach(function (entry) {
      console.warn('upshot: a stored entry is skipped and removed: ' + String(entry.key) +
                   ': ' + entry.reason);
    });
    // Removed, so that the next write-back neither trips over them nor restores them.
    try {
      const removal = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const store = removal.objectStore(IDBFS.DB_STORE_NAME);
      bad.forEach(function (entry) {
        try { store.delete(entry.key); } catch (e) { }
      });
      removal.oncomplete = function () { done(); };
      removal.onabort = function () {
        console.warn('upshot: the bad stored entries could not be removed');
        done();
      };
    } catch (e) {
      done();
    }
  },

  // The game's verdict on one stored entry ({ok, path, folder, mode, timestamp} or
  // {ok: false, reason}); the entry is described, never handed over, so the rules see only
  // plain values.
  $upshotJudgeEntry: function (dir, key, value) {
    const record = value !== null && typeof value === 'object';
    const contents = record ? value.contents : undefined;
    // emscripten stores a file's bytes as whatever typed array held them (often an Int8Array).
    const bytes = ArrayBuffer.isView(contents) && !(contents instanceof DataView);
    const time = record ? value.timestamp : undefined;
    const description = JSON.stringify({
      key: typeof key === 'string' ? key : null,
      record: record,
      mode: record && typeof value.mode === 'number' ? value.mode : String(record ? value.mode : value),
      timestamp: time instanceof Date ? time.getTime() : (typeof time === 'number' ? time : null),
      contents: bytes ? 'bytes' : (contents === undefined || contents === null ? 'none' : 'other'),
      size: bytes ? contents.byteLength : 0,
    });
    try {
      return JSON.parse(ccall('upshot_web_check_stored_entry', 'string', ['string', 'string'],
                              [dir, description]));
    } catch (e) {
      return { ok: false, reason: 'it could not be judged (' + e + ')' };
    }
  },

  // Mounts IndexedDB on the folder, claims it, restores it, then calls
  // upshot_web_folder_loaded(): at once when the page read the saved data while the game
  // downloaded (window.upshotEarlySaves in web/shell.html), else once the browser answers.
  upshot_mount_persistent_folder__deps: ['$upshotSaves', '$upshotClaimSaves', '$upshotRestoreSaves',
                                         '$upshotRestoreEntries'],
  upshot_mount_persistent_folder: function (dirPointer) {
    const dir = UTF8ToString(dirPointer);
    upshotSaves.dir = dir;
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    // The page calls it too, when it is hidden or closed.
    Module.upshotWriteSaves = function () { _upshot_write_persistent_folder(); };
    function loaded() { _upshot_web_folder_loaded(); }
    function claimed(writer) {
      performance.mark('upshot:saves-claimed');
      if (!writer) {
        console.warn('upshot: the game is open in another tab; this one does not save');
        _upshot_web_saves_refused();
      }
    }
    const early = typeof window !== 'undefined' ? window.upshotEarlySaves : null;
    if (early && early.dir === dir) {
      // What the page read is used only from the database the file system itself opens (the
      // same name, version and store); any other answer is read again the file system's way.
      const sameDatabase = early.version === IDBFS.DB_VERSION &&
                           early.storeName === IDBFS.DB_STORE_NAME;
      if (!sameDatabase) {
        console.error('upshot: the page reads its saved data from database version ' +
                      early.version + ' store ' + early.storeName + ', the file system keeps ' +
                      IDBFS.DB_VERSION + ' ' + IDBFS.DB_STORE_NAME + ' (web/shell.html)');
      }
      const takeOver = function () {
        if (!early.claim || !early.read) {
          early.waiting.push(takeOver);
          return;
        }
        if (early.claim.problem) {
          console.warn('upshot: no lock on the saved data (' + early.claim.problem +
                       '); saving without one');
        }
        claimed(early.claim.writer);
        performance.mark('upshot:saves-opened');
        const read = early.read;
        if (read.problem || !sameDatabase) {
          if (read.problem) console.warn('upshot: the saved data could not be read early: ' +
                                         read.problem);
          if (read.db) read.db.close();
          upshotRestoreSaves(dir, loaded);
          return;
        }
        // The write-back goes through the same connection.
        IDBFS.dbs[dir] = read.db;
        const entries = read.keys.map(function (key, i) { return { key: key, value: read.values[i] }; });
        upshotRestoreEntries(dir, read.db, entries, loaded);
      };
      takeOver();
      return;
    }
    // The database is opened while the lock is asked for (reading it needs no lock), so that
    // neither waits for the other; the restore finds it open.
    let opened = false, isClaimed = false;
    function restore() {
      if (opened && isClaimed) upshotRestoreSaves(dir, loaded);
    }
    IDBFS.getDB(dir, function () {
      performance.mark('upshot:saves-opened');
      opened = true;
      restore();
    });
    upshotClaimSaves(dir, function (writer) {
      claimed(writer);
      isClaimed = true;
      restore();
    });
  },

  // Writes the mounted folder back to IndexedDB: one write at a time, a change made while one
  // runs is written by the next. IndexedDB writes it in one transaction, so a page closed in the
  // middle keeps the previous content. A failed write (the quota full) is told to the game and
  // tried again a few seconds later, until it succeeds; the files stay in memory meanwhile.
  upshot_write_persistent_folder__deps: ['$upshotSaves', '$upshotWriteBack'],
  upshot_write_persistent_folder: function () {
    if (upshotSaves.busy) { upshotSaves.again = true; return; }
    upshotSaves.busy = true;
    upshotWriteBack(upshotSaves.dir, function (error) {
      upshotSaves.busy = false;
      if (error) {
        const name = error && error.name ? error.name : String(error);
        console.warn('upshot: the saved data could not be written: ' + name);
        _upshot_web_write_back_failed(/quota/i.test(name) ? 1 : 0);
        if (!upshotSaves.retry) {
          upshotSaves.retry = setTimeout(function () {
            upshotSaves.retry = null;
            _upshot_write_persistent_folder();
          }, 3000);
        }
      } else {
        _upshot_web_write_back_failed(-1);
      }
      if (upshotSaves.again) { upshotSaves.again = false; _upshot_write_persistent_folder(); }
    });
  },

  // emscripten's own write-back, with its failures reported: what changed in the folder goes to
  // the database in one transaction, what went from the folder goes from the database; done(null)
  // once committed, done(error) when it was not (a full quota aborts the transaction).
  $upshotWriteBack: function (dir, done) {
    let finished = false;
    function finish(error) {
      if (finished) return;
      finished = true;
      done(error);
    }
    let mount;
    try {
      mount = FS.lookupPath(dir).node.mount;
    } catch (e) {
      finish(e);
      return;
    }
    IDBFS.getLocalSet(mount, function (error, local) {
      if (error) return finish(error);
      IDBFS.getRemoteSet(mount, function (error, remote) {
        if (error) return finish(error);
        const create = Object.keys(local.entries).filter(function (path) {
          const there = remote.entries[path];
          return !there || there.timestamp.getTime() !== local.entries[path].timestamp.getTime();
        });
        const remove = Object.keys(remote.entries).filter(function (path) {
          return !local.entries[path];
        });
        if (create.length === 0 && remove.length === 0) return finish(null);
        let transaction;
        try {
          transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return finish(e);
        }
        transaction.oncomplete = function () { finish(null); };
        transaction.onabort = function () { finish(transaction.error || new Error('aborted')); };
        transaction.onerror = function (event) { event.preventDefault(); };
        const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        try {
          create.sort().forEach(function (path) {
            IDBFS.loadLocalEntry(path, function (error, entry) {
              if (error) throw error;
              store.put(entry, path);
            });
          });
          remove.sort().reverse().forEach(function (path) { store.delete(path); });
        } catch (e) {
          try { transaction.abort(); } catch (ignored) { }
          finish(e);
        }
      });
    });
  },
});
