// What the SDL backend asks of the page in the browser build (SdlApp.cpp), linked in with
// --js-library: the sound's AudioWorklet, and a word to the page when the first frame is drawn.
// The save folder's part is BrowserSaves.js.
mergeInto(LibraryManager.library, {
  // The page's shell may time its start from this (Module.onFirstFrame).
  upshot_first_frame_drawn: function () {
    if (Module.onFirstFrame) Module.onFirstFrame();
  },

  // While SDL makes its window on the canvas (`hold` 1, then 0 once it has), the canvas keeps
  // the pixel size it has: SDL sizes it to 1 x 1 and back to learn whether the page's CSS sizes
  // it, and each size change of a canvas that already has its WebGL context (the page made it
  // early) makes the browser's GPU process allocate its buffers again and waits for it. The
  // size SDL last asked for is set when the hold ends, where it differs.
  $upshotCanvasHold: { wanted: null },
  upshot_canvas_hold__deps: ['$upshotCanvasHold'],
  upshot_canvas_hold: function (hold) {
    const canvas = Module.canvas;
    if (!canvas) return;
    if (hold) {
      if (upshotCanvasHold.wanted) return;
      const wanted = { width: canvas.width, height: canvas.height };
      upshotCanvasHold.wanted = wanted;
      for (const side of ['width', 'height']) {
        Object.defineProperty(canvas, side, {
          configurable: true,
          get: function () { return wanted[side]; },
          set: function (value) { wanted[side] = value; },
        });
      }
      return;
    }
    const wanted = upshotCanvasHold.wanted;
    if (!wanted) return;
    upshotCanvasHold.wanted = null;
    delete canvas.width;
    delete canvas.height;
    if (canvas.width !== wanted.width) canvas.width = wanted.width;
    if (canvas.height !== wanted.height) canvas.height = wanted.height;
  },

  // The game could not start: the page shows why (Module.onStartFailed in web/shell.html).
  upshot_page_start_failed: function (kind, detail) {
    if (Module.onStartFailed) Module.onStartFailed(UTF8ToString(kind), UTF8ToString(detail));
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

  // The window loop's rest: when the picture has stood still for a while the loop leaves the
  // animation frames for a timer a few times a second (upshot_rest_set), so a board at rest
  // costs the phone's main thread next to nothing. Any input, a resize, the page shown or
  // hidden again, or a call of Module.upshotWake (the page's own scripts, after they changed
  // the game) brings the animation frames back at once. The int at `flag` is 1 while resting;
  // a wake clears it, which tells the loop. Module.resting says the same to the page's tests.
  $upshotRest: { flag: 0, resting: false },
  upshot_rest_watch__deps: ['$upshotRest', '$Browser', 'emscripten_set_main_loop_timing'],
  upshot_rest_watch: function (flag) {
    upshotRest.flag = flag;
    Module.resting = false;
    const wake = function () {
      if (!upshotRest.resting) return;
      upshotRest.resting = false;
      Module.resting = false;
      HEAP32[upshotRest.flag >> 2] = 0;
      // The rest's timer still waits: a new run of the loop on animation frames replaces it.
      _emscripten_set_main_loop_timing(1, 1);
      Browser.mainLoop.pause();
      Browser.mainLoop.resume();
    };
    Module.upshotWake = wake;
    const kinds = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'touchstart',
      'touchmove', 'touchend', 'touchcancel', 'mousedown', 'mousemove', 'mouseup', 'wheel',
      'keydown', 'keyup', 'resize', 'orientationchange', 'focus', 'blur', 'popstate',
      'pageshow'];
    for (const kind of kinds) window.addEventListener(kind, wake, { capture: true, passive: true });
    document.addEventListener('visibilitychange', wake, true);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', wake);
  },
  upshot_rest_set__deps: ['$upshotRest', 'emscripten_set_main_loop_timing'],
  upshot_rest_set: function (resting, tickMilliseconds) {
    upshotRest.resting = !!resting;
    Module.resting = !!resting;
    HEAP32[upshotRest.flag >> 2] = resting ? 1 : 0;
    // Called from inside the loop: the loop's next run is scheduled by the new timing.
    if (resting) _emscripten_set_main_loop_timing(0, tickMilliseconds);
    else _emscripten_set_main_loop_timing(1, 1);
  },

  // Runs `work(arg)` in the page's idle time between frames (requestIdleCallback, or a timer
  // where the browser has none) until it returns 0: another piece while the idle period lasts
  // and the task is short, the rest in later ones. A task stops after about 6 ms of pieces, so
  // that a tap never waits long for it; the timeout lets it run on a page too busy to be idle.
  upshot_when_idle: function (work, arg) {
    const schedule = function () {
      if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 250 });
      else setTimeout(run, 0);
    };
    const run = function (deadline) {
      const start = performance.now();
      let more;
      do {
        more = {{{ makeDynCall('ii', 'work') }}}(arg);
      } while (more && deadline && !deadline.didTimeout && deadline.timeRemaining() > 10 &&
               performance.now() - start < 6);
      if (more) schedule();
    };
    schedule();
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

  // The sound: an AudioWorklet that plays the stereo frames the game's frame loop renders ahead
  // (AudioDevice.cpp). The page has no threads, so the mixer runs on the main thread and the
  // worklet only copies. The AudioContext is made at the player's first touch, click or key (a
  // browser refuses to start one before); until then the frames the game renders are dropped,
  // so sounds of that time do not all play at the first touch.
  //
  // The frames reach the worklet one of two ways. Where the page is cross-origin isolated (its
  // server sends COOP and COEP, as scripts/serve-web and upshot-server do), through a ring of
  // frames in shared memory: the page writes the frames and moves its mark on, the worklet reads
  // them and moves its own, and the queue's length is the difference of the two. Nothing is
  // allocated or posted a frame, and the worklet reports nothing while the game plays. Elsewhere
  // (a host that cannot send those headers), each block is a message: a copy into a new buffer
  // handed over with it, and the worklet's reports of what it played.
  $upshotAudio: {
    context: null, node: null, sent: 0, played: 0, reportAt: 0, paused: false, rate: 44100,
    refill: 0, refillArg: 0, every: 0,
    // The shared ring (null without one): `ring` the interleaved frames, `marks` [frames
    // written, frames read] counted on with 32-bit wrap, `capacity` its frames (a power of two).
    ring: null, marks: null, capacity: 0,
    // Longer than the longest queue the game keeps (8,192 frames at rest), so a top-up always
    // fits: 128 KB.
    ringFrames: 16384,
    // How often the worklet is to report what it played, asked `frames` by the game: through
    // the ring the page reads the queue itself, so only a resting window's refills need them.
    reportEvery: function (frames) {
      return this.ring && !this.refill ? 0 : frames;
    },
    // The frames waiting in the ring.
    ringQueued: function () {
      return (Atomics.load(this.marks, 0) - Atomics.load(this.marks, 1)) | 0;
    },
    // The worklet's code, given to it as a blob: no file more for the page to fetch.
    // While the game rests with the music alone playing, the worklet loops the music itself
    // (`{continueFrom, gain, at}`: after the frames already queued, which through the ring are
    // those before the page's mark `at`; `{stopAt}` ends that after so many of its own frames,
    // and the game's frames follow), so the main thread sends nothing.
    processor: [
      'class UpshotOutput extends AudioWorkletProcessor {',
      '  constructor(options) {',
      '    super(); this.queue = []; this.offset = 0; this.played = 0; this.since = 0;',
      '    const shared = options.processorOptions;',
      '    this.every = shared.every;',  // frames between two reports of what was played; 0: none
      '    this.ring = shared.ring ? new Float32Array(shared.ring) : null;',
      '    this.marks = shared.ring ? new Int32Array(shared.marks) : null;',
      '    this.mask = this.ring ? (this.ring.length >> 1) - 1 : 0;',
      '    this.music = null; this.musicAt = 0; this.gain = 0;',
      "    this.mode = 'queue';",  // 'queue'; 'handing': queue first, then the music; 'music'
      '    this.before = 0; this.continued = 0; this.stopAt = -1; this.drop = 0;',
      '    this.port.onmessage = (event) => this.receive(event.data);',
      '  }',
      '  receive(data) {',
      "    if (typeof data === 'number') { this.every = data; return; }",
      '    if (data instanceof Float32Array) { this.queue.push(data); return; }',
      '    if (data.music) { this.music = data.music; return; }',
      '    if (data.continueFrom !== undefined) {',
      "      this.mode = 'handing'; this.before = this.queuedBefore(data.at); this.musicAt = data.continueFrom;",
      '      this.gain = data.gain; this.continued = 0; this.stopAt = -1; this.every = data.every;',
      '      return;',
      '    }',
      '    if (data.stopAt !== undefined) {',
      '      this.every = data.every;',
      '      if (this.continued > data.stopAt) {',  // came late: the game's frames catch up
      "        this.drop = this.continued - data.stopAt; this.mode = 'queue';",
      '      } else {',
      '        this.stopAt = data.stopAt;',
      '      }',
      '    }',
      '  }',
      // The frames to play before the music: through the ring those before the page's mark
      // `at` (frames written later belong after the music), else every block received.
      '  queuedBefore(at) {',
      '    if (this.ring) return Math.max(0, (at - Atomics.load(this.marks, 1)) | 0);',
      '    let frames = -this.offset;',
      '    for (const block of this.queue) frames += block.length >> 1;',
      '    return frames;',
      '  }',
      // Copies or skips at most `most` frames of the queue into left and right from `i`;
      // returns how many (0: the queue is empty).
      '  take(left, right, i, most, skipping) {',
      '    if (this.ring) {',
      '      const read = Atomics.load(this.marks, 1);',
      '      const at = read & this.mask;',
      '      const count = Math.min(most, (Atomics.load(this.marks, 0) - read) | 0, this.mask + 1 - at);',
      '      if (count <= 0) return 0;',
      '      if (!skipping) {',
      '        const ring = this.ring;',
      '        for (let k = 0; k < count; ++k) {',
      '          const j = (at + k) << 1;',
      '          left[i + k] = ring[j]; right[i + k] = ring[j + 1];',
      '        }',
      '      }',
      '      Atomics.store(this.marks, 1, (read + count) | 0);',
      '      return count;',
      '    }',
      '    if (!this.queue.length) return 0;',
      '    const block = this.queue[0];',
      '    const frames = block.length >> 1;',
      '    const count = Math.min(frames - this.offset, most);',
      '    if (!skipping) {',
      '      for (let k = 0; k < count; ++k) {',
      '        const j = (this.offset + k) << 1;',
      '        left[i + k] = block[j]; right[i + k] = block[j + 1];',
      '      }',
      '    }',
      '    this.offset += count;',
      '    if (this.offset >= frames) { this.queue.shift(); this.offset = 0; }',
      '    return count;',
      '  }',
      '  process(inputs, outputs) {',
      '    const left = outputs[0][0], right = outputs[0][1] || left, n = left.length;',
      '    let i = 0, fromQueue = 0;',
      '    while (i < n) {',
      "      if (this.mode === 'handing' && this.before <= 0) this.mode = 'music';",
      "      if (this.mode === 'music') {",
      '        if (this.stopAt >= 0 && this.continued >= this.stopAt) {',
      "          this.mode = 'queue'; this.stopAt = -1; continue;",
      '        }',
      '        const take = this.stopAt >= 0 ? Math.min(n - i, this.stopAt - this.continued) : n - i;',
      '        const m = this.music, size = m && this.gain > 0 ? m.length : 0;',
      '        for (let k = 0; k < take; ++k) {',
      '          let v = 0;',
      '          if (size) { v = m[this.musicAt] * this.gain; if (++this.musicAt >= size) this.musicAt = 0; }',
      '          left[i + k] = v; right[i + k] = v;',
      '        }',
      '        i += take; this.continued += take;',
      '        continue;',
      '      }',
      "      const most = this.mode === 'handing' ? this.before : Infinity;",
      '      if (this.drop > 0) {',
      '        const skipped = this.take(left, right, i, Math.min(this.drop, most), true);',
      '        if (!skipped) break;',
      '        this.drop -= skipped; this.played += skipped; this.before -= skipped;',
      '        continue;',
      '      }',
      '      const taken = this.take(left, right, i, Math.min(n - i, most), false);',
      '      if (!taken) {',
      "        if (this.mode !== 'handing') break;",  // an empty queue plays silence
      '        this.before = 0; continue;',  // nothing more before the music
      '      }',
      '      i += taken; fromQueue += taken; this.before -= taken;',
      '    }',
      '    for (let k = i; k < n; ++k) { left[k] = 0; right[k] = 0; }',
      '    this.played += fromQueue; this.since += n;',
      '    if (this.every > 0 && this.since >= this.every) {',
      '      this.since = 0; this.port.postMessage(this.played);',
      '    }',
      '    return true;',
      '  }',
      '}',
      "registerProcessor('upshot-output', UpshotOutput);"].join('\n'),
  },

  upshot_audio_open__deps: ['$upshotAudio'],
  upshot_audio_open: function (sampleRate) {
    const Context = self.AudioContext || self.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode === 'undefined') return 0;
    const audio = upshotAudio;
    audio.rate = sampleRate;
    const start = function () {
      if (audio.context) {
        if (audio.context.state === 'suspended' && !audio.paused) audio.context.resume();
        return;
      }
      let context;
      try {
        context = new Context({ sampleRate: sampleRate, latencyHint: 'interactive' });
      } catch (error) {
        console.log('upshot: no sound: ' + error);
        stop();
        return;
      }
      audio.context = context;
      const url = URL.createObjectURL(new Blob([audio.processor], { type: 'text/javascript' }));
      context.audioWorklet.addModule(url).then(function () {
        const make = function (ring) {
          const shared = { every: 2048 };
          if (ring) {
            shared.ring = new SharedArrayBuffer(audio.ringFrames * 2 * 4);
            shared.marks = new SharedArrayBuffer(2 * 4);
          }
          const node = new AudioWorkletNode(context, 'upshot-output', {
            numberOfInputs: 0, outputChannelCount: [2], processorOptions: shared });
          if (ring) {
            audio.ring = new Float32Array(shared.ring);
            audio.marks = new Int32Array(shared.marks);
            audio.capacity = audio.ringFrames;
          }
          return node;
        };
        let node = null;
        if (self.crossOriginIsolated && typeof SharedArrayBuffer === 'function') {
          try {
            node = make(true);
          } catch (error) {
            console.log('upshot: sound without shared memory: ' + error);
          }
        }
        if (!node) node = make(false);
        node.port.onmessage = function (event) {
          audio.played = event.data;
          audio.reportAt = performance.now();
          // A resting window's frames are too few to keep the queue filled: each report does.
          if (audio.refill) {{{ makeDynCall('vi', 'audio.refill') }}}(audio.refillArg);
        };
        node.connect(context.destination);
        audio.sent = audio.played = 0;
        audio.reportAt = performance.now();
        audio.node = node;
        const every = audio.reportEvery(audio.every || 2048);
        if (every !== 2048) node.port.postMessage(every);
        if (audio.paused) context.suspend();
      }).catch(function (error) {
        console.log('upshot: no sound: ' + error);
      }).finally(function () { URL.revokeObjectURL(url); });
    };
    const kinds = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
    const stop = function () {
      for (const kind of kinds) document.removeEventListener(kind, start, true);
    };
    for (const kind of kinds) document.addEventListener(kind, start, true);
    audio.stop = stop;
    return 1;
  },

  // How many frames are waiting to be played (the game asks only while the worklet runs).
  // Through the ring, exactly; else what was sent less what the worklet's last report said it
  // played, less what it has played since by the page's clock, so that the reports need not
  // come often.
  upshot_audio_queued_frames__deps: ['$upshotAudio'],
  upshot_audio_queued_frames: function () {
    const audio = upshotAudio;
    if (audio.ring) {
      const queued = audio.ringQueued();
      audio.played = audio.sent - queued;
      return queued;
    }
    const reported = audio.sent - audio.played;
    const since = Math.round((performance.now() - audio.reportAt) / 1000 * audio.rate);
    return Math.max(0, Math.min(reported, reported - since));
  },

  upshot_audio_push__deps: ['$upshotAudio'],
  upshot_audio_push: function (pointer, count) {
    const audio = upshotAudio;
    if (!audio.node || audio.context.state !== 'running') return;
    const from = pointer >> 2;
    if (audio.ring) {
      // Only the page moves the written mark; what does not fit (never while the game keeps
      // its queue shorter than the ring) is left out rather than written over unplayed frames.
      const written = audio.marks[0];
      const frames = Math.min(count, audio.capacity - audio.ringQueued());
      const at = written & (audio.capacity - 1);
      const first = Math.min(frames, audio.capacity - at);
      audio.ring.set(HEAPF32.subarray(from, from + first * 2), at * 2);
      if (frames > first) audio.ring.set(HEAPF32.subarray(from + first * 2, from + frames * 2), 0);
      Atomics.store(audio.marks, 0, (written + frames) | 0);
      audio.sent += frames;
      return;
    }
    const block = HEAPF32.slice(from, from + count * 2);
    audio.node.port.postMessage(block, [block.buffer]);
    audio.sent += count;
  },

  upshot_audio_set_paused__deps: ['$upshotAudio'],
  upshot_audio_set_paused: function (paused) {
    const audio = upshotAudio;
    audio.paused = !!paused;
    if (!audio.context) return;
    if (paused) audio.context.suspend(); else audio.context.resume();
  },

  // While the window rests, `refill(device)` runs after each report of the worklet to top its
  // queue up (null stops that); the worklet then reports every `reportFrames` frames played
  // (through the ring, only while there is a refill to run).
  upshot_audio_refill_when_played__deps: ['$upshotAudio'],
  upshot_audio_refill_when_played: function (refill, device, reportFrames) {
    const audio = upshotAudio;
    audio.refill = refill;
    audio.refillArg = device;
    audio.every = reportFrames;
    if (audio.node) audio.node.port.postMessage(audio.reportEvery(reportFrames));
  },

  // Whether the worklet plays (made, and its context running).
  upshot_audio_running__deps: ['$upshotAudio'],
  upshot_audio_running: function () {
    const audio = upshotAudio;
    return audio.node && audio.context.state === 'running' ? 1 : 0;
  },

  // The music loop's `count` mono samples, copied to the worklet once.
  upshot_audio_send_music__deps: ['$upshotAudio'],
  upshot_audio_send_music: function (pointer, count) {
    const audio = upshotAudio;
    if (!audio.node) return;
    const samples = HEAPF32.slice(pointer >> 2, (pointer >> 2) + count);
    audio.node.port.postMessage({ music: samples }, [samples.buffer]);
  },

  // The worklet plays the music loop from sample `position` times `gain` once the frames
  // already queued are played, until upshot_audio_take_back.
  upshot_audio_continue_music__deps: ['$upshotAudio'],
  upshot_audio_continue_music: function (position, gain, reportFrames) {
    const audio = upshotAudio;
    if (!audio.node) return;
    audio.continuing = true;
    audio.handedAt = audio.context.currentTime;
    audio.handedQueued = audio.ring ? audio.ringQueued() : Math.max(0, audio.sent - audio.played);
    audio.node.port.postMessage({ continueFrom: position, gain: gain, every: reportFrames,
                                  at: audio.ring ? audio.marks[0] : 0 });
  },

  // Ends the worklet's own music `margin` frames after what it has played of it by now (as
  // the audio clock tells), so that the message reaches it in time; returns how many frames of
  // music it plays in all, which the game's mixer then skips.
  upshot_audio_take_back__deps: ['$upshotAudio'],
  upshot_audio_take_back: function (margin, reportFrames) {
    const audio = upshotAudio;
    if (!audio.continuing || !audio.node) return 0;
    audio.continuing = false;
    const elapsed = Math.round((audio.context.currentTime - audio.handedAt) * audio.rate);
    const stopAt = Math.max(0, elapsed - audio.handedQueued) + margin;
    audio.node.port.postMessage({ stopAt: stopAt, every: audio.reportEvery(reportFrames) });
    return stopAt;
  },

  upshot_audio_close__deps: ['$upshotAudio'],
  upshot_audio_close: function () {
    const audio = upshotAudio;
    if (audio.stop) audio.stop();
    if (audio.context) audio.context.close();
    audio.context = audio.node = null;
  },
});
