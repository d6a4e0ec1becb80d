// The page's sound path in node, without a browser: the page's side of src/platform/sdl/
// BrowserPage.js (opening the worklet, pushing the game's frames, handing the music over and
// taking it back) driving the worklet's own code, with the browser's audio objects stubbed. Every
// case runs over both ways the frames travel: the shared ring of a cross-origin isolated page and
// the messages of one that is not. Both must play exactly the same samples.
//
//     node tests/web/audio_worklet_test.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const LIBRARY = path.join(__dirname, '..', '..', 'src', 'platform', 'sdl', 'BrowserPage.js');
const QUANTUM = 128;  // frames of one call of the worklet's process()

// The library as emscripten's preprocessor hands it over: a dynamic call is the function itself.
const librarySource = fs.readFileSync(LIBRARY, 'utf8')
  .replace(/\{\{\{\s*makeDynCall\('\w+',\s*'([^']+)'\)\s*\}\}\}/g, '($1)');

// A page with the library loaded into it. `isolated`: whether the page is cross-origin isolated.
// The messages each side posts wait until the worklet's next quantum, as in a browser, while
// what the page writes into shared memory is there at once.
async function openPage(isolated) {
  const page = { toWorklet: [], toPage: [], node: null, processor: null, listeners: {},
                 milliseconds: 0 };
  const heap = new Float32Array(1 << 17);
  class Context {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
      this.processors = {};
      this.audioWorklet = {
        addModule: async (url) => {
          const scope = {
            AudioWorkletProcessor: class {
              constructor() {
                this.port = { postMessage: (data) => page.toPage.push(data) };
              }
            },
            registerProcessor: (name, type) => { this.processors[name] = type; },
            Atomics, Float32Array, Int32Array, Math,
          };
          vm.createContext(scope);
          vm.runInContext(page.blobs[url], scope);
        },
      };
    }
    resume() { this.state = 'running'; }
    suspend() { this.state = 'suspended'; }
    close() { this.state = 'closed'; }
  }
  page.blobs = {};
  const sandbox = {
    self: { AudioContext: Context, crossOriginIsolated: isolated },
    AudioWorkletNode: class {
      constructor(context, name, options) {
        page.processor = new context.processors[name](options);
        this.port = { postMessage: (data) => page.toWorklet.push(data) };
        page.node = this;
      }
      connect() {}
    },
    Blob: class { constructor(parts) { this.text = parts.join(''); } },
    URL: {
      createObjectURL: (blob) => {
        const url = 'blob:' + Object.keys(page.blobs).length;
        page.blobs[url] = blob.text;
        return url;
      },
      revokeObjectURL: () => {},
    },
    document: {
      addEventListener: (kind, f) => { page.listeners[kind] = f; },
      removeEventListener: () => {},
    },
    performance: { now: () => page.milliseconds },
    console, Atomics, SharedArrayBuffer, Float32Array, Int32Array, Math, Promise,
    HEAPF32: heap,
    LibraryManager: { library: {} },
    mergeInto: (library, items) => { page.items = items; },
  };
  vm.createContext(sandbox);
  vm.runInContext(librarySource, sandbox);
  // The library's `$name` objects are globals of the page, its functions called by name.
  sandbox.upshotAudio = page.items.$upshotAudio;
  page.audio = sandbox.upshotAudio;
  page.call = (name, ...args) => page.items[name](...args);
  assert.strictEqual(page.call('upshot_audio_open', 44100), 1);
  page.listeners.pointerdown();  // the player's first touch makes the context
  for (let i = 0; i < 10 && !page.audio.node; ++i) await new Promise((r) => setImmediate(r));
  assert.ok(page.audio.node, 'the worklet was made');
  assert.strictEqual(!!page.audio.ring, isolated, 'the ring is used exactly where isolated');

  // The game's frames: frame f is (f + 1, -(f + 1)) / 2^16, exact in a float.
  page.next = 0;
  page.push = (frames) => {
    for (let k = 0; k < frames; ++k) {
      heap[2 * k] = (page.next + k + 1) / 65536;
      heap[2 * k + 1] = -(page.next + k + 1) / 65536;
    }
    page.call('upshot_audio_push', 0, frames);
    page.next += frames;
  };
  // The music loop, handed to the page's call from the game's memory above its frames.
  page.sendMusic = (samples) => {
    heap.set(samples, 1 << 16);
    page.call('upshot_audio_send_music', (1 << 16) * 4, samples.length);
  };
  page.output = [];  // every frame played, [left, right]
  page.play = (quanta) => {
    for (let q = 0; q < quanta; ++q) {
      for (const data of page.toWorklet.splice(0)) page.processor.port.onmessage({ data });
      const left = new Float32Array(QUANTUM), right = new Float32Array(QUANTUM);
      assert.strictEqual(page.processor.process([], [[left, right]]), true);
      for (let k = 0; k < QUANTUM; ++k) page.output.push([left[k], right[k]]);
      page.context().currentTime += QUANTUM / 44100;
      page.milliseconds += QUANTUM / 44.1;
    }
  };
  page.context = () => page.audio.context;
  // What the page hears of the worklet's reports.
  page.reports = () => {
    const reports = page.toPage.splice(0);
    for (const data of reports) page.node.port.onmessage({ data });
    return reports;
  };
  return page;
}

// The game's frames `from` up to `to` (exclusive), as they play.
function frames(from, to) {
  const out = [];
  for (let f = from; f < to; ++f) out.push([(f + 1) / 65536, -(f + 1) / 65536]);
  return out;
}

const MUSIC = Float32Array.from({ length: 1000 }, (_, i) => (i % 7) / 8);
const GAIN = 0.5;
function music(from, count) {
  const out = [];
  for (let k = 0; k < count; ++k) {
    const v = Math.fround(MUSIC[(from + k) % MUSIC.length] * GAIN);
    out.push([v, v]);
  }
  return out;
}

const cases = [
  {
    name: 'blocks of any size play in order, then silence when the queue runs dry',
    run: async (page) => {
      for (const size of [1000, 1, 3072, 500, 127]) page.push(size);
      page.play(Math.ceil(page.next / QUANTUM) + 2);
      return frames(0, page.next);
    },
  },
  {
    name: 'a long play goes round the ring many times, topped up as the game does',
    run: async (page) => {
      // A frame of the game every 6 quanta (17 ms), the worklet's reports heard as they come.
      for (let quantum = 0; quantum < 600; ++quantum) {
        if (quantum % 6 === 0) {
          const queued = page.call('upshot_audio_queued_frames');
          if (page.audio.ring) assert.strictEqual(queued, page.next - page.output.length);
          if (3072 - queued >= 1024) page.push(3072 - queued);
        }
        page.play(1);
        page.reports();
      }
      return frames(0, page.output.length);
    },
  },
  {
    name: 'the music follows the frames queued before it, and the game takes over after stopAt',
    run: async (page) => {
      page.push(300);
      page.sendMusic(MUSIC);
      page.call('upshot_audio_continue_music', 5, GAIN, 0);
      page.play(10);  // 300 frames of the queue, 980 of music
      page.context().currentTime = 1280 / 44100;
      const stopAt = page.call('upshot_audio_take_back', 256, 2048);
      assert.strictEqual(stopAt, 980 + 256);
      page.push(2000);
      page.play(20);
      return frames(0, 300).concat(music(5, stopAt), frames(300, 2300));
    },
  },
  {
    name: 'frames written at once after a quick take-back still come after the music',
    run: async (page) => {
      page.push(300);
      page.sendMusic(MUSIC);
      page.call('upshot_audio_continue_music', 0, GAIN, 0);
      // Taken back before the worklet has seen the hand-over: its new frames are there first.
      const stopAt = page.call('upshot_audio_take_back', 200, 2048);
      assert.strictEqual(stopAt, 200);
      page.push(1000);
      page.play(12);
      return frames(0, 300).concat(music(0, 200), frames(300, 1300));
    },
  },
  {
    name: 'a take-back that comes late drops what the worklet played of the music meanwhile',
    run: async (page) => {
      page.sendMusic(MUSIC);
      page.call('upshot_audio_continue_music', 0, GAIN, 0);
      page.play(40);  // 5,120 frames of music, though the clock said less
      page.context().currentTime = 0;
      const stopAt = page.call('upshot_audio_take_back', 256, 2048);
      page.push(6000);
      page.play(10);
      const dropped = 5120 - stopAt;
      return music(0, 5120).concat(frames(dropped, 6000));
    },
  },
];

async function main() {
  let failed = 0;
  for (const c of cases) {
    for (const isolated of [true, false]) {
      const label = `${c.name} (${isolated ? 'shared ring' : 'messages'})`;
      try {
        const page = await openPage(isolated);
        // What the case expects, then silence: an empty queue plays nothing.
        const expected = await c.run(page);
        assert.ok(page.output.length >= expected.length, 'frames played');
        for (let i = 0; i < page.output.length; ++i) {
          const [l, r] = i < expected.length ? expected[i] : [0, 0];
          const [left, right] = page.output[i];
          if (left !== l || right !== r)
            assert.fail(`frame ${i}: played ${left}, ${right}; expected ${l}, ${r}`);
        }
        console.log('ok   ' + label);
      } catch (error) {
        ++failed;
        console.log('FAIL ' + label + ': ' + error.message);
      }
    }
  }

  // Reports: through the ring the page reads the queue itself and the worklet reports nothing
  // while the game plays; a resting window's refills still come from them. The messages'
  // worklet reports every 2,048 frames either way.
  for (const isolated of [true, false]) {
    const label = `reports while playing and resting (${isolated ? 'shared ring' : 'messages'})`;
    try {
      const page = await openPage(isolated);
      page.push(8192);
      page.play(32);
      assert.strictEqual(page.reports().length, isolated ? 0 : 2, 'reports while playing');
      let refills = 0;
      page.call('upshot_audio_refill_when_played', () => ++refills, 0, 4096);
      page.play(32);
      assert.strictEqual(page.reports().length, 1, 'reports while resting');
      assert.strictEqual(refills, 1);
      page.call('upshot_audio_refill_when_played', 0, 0, 2048);
      page.push(4096);
      page.play(32);
      assert.strictEqual(page.reports().length, isolated ? 0 : 2, 'reports after the rest');
      console.log('ok   ' + label);
    } catch (error) {
      ++failed;
      console.log('FAIL ' + label + ': ' + error.message);
    }
  }

  // A top-up larger than the room left is cut, never written over frames not yet played.
  try {
    const page = await openPage(true);
    const room = page.audio.ringFrames;
    page.push(room - 100);
    page.push(300);
    assert.strictEqual(page.call('upshot_audio_queued_frames'), room);
    page.play(room / QUANTUM);
    const expected = frames(0, room);
    for (let i = 0; i < room; ++i) assert.deepStrictEqual(page.output[i], expected[i], `frame ${i}`);
    console.log('ok   a full ring takes no more');
  } catch (error) {
    ++failed;
    console.log('FAIL a full ring takes no more: ' + error.message);
  }
  if (failed) {
    console.log(`${failed} failed`);
    process.exit(1);
  }
}

main().catch((error) => {
  console.log('FAIL ' + error.stack);
  process.exit(1);
});
