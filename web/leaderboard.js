// The daily board's leaderboard in the page. When a daily game ends, the game hands its replay
// to UpshotLeaderboard.submit(date, bytes); the run goes to the server that serves the page
// (POST /api/v1/runs, see docs/server.md), and the player's rank and the day's top 10 show over
// the summary. The name is asked once and remembered. With no network or no server, the run waits
// in the page's storage and goes out when the server answers again; the game never waits for it.
// A row of the board opens that game in the replay viewer (Module.upshotWatchReplay).
'use strict';
(function () {
  const PLAYER_KEY = 'upshot.leaderboard.player';
  const NAME_KEY = 'upshot.leaderboard.name';
  const QUEUE_KEY = 'upshot.leaderboard.pending';
  const MAX_PENDING = 20;
  const FIRST_RETRY_MS = 5000;
  const LAST_RETRY_MS = 300000;

  let retryMs = FIRST_RETRY_MS;
  let retryTimer = null;
  let sending = false;
  let panel = null;

  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* private mode: kept for this page only */ }
  }
  function load(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }

  // The anonymous id this page made once; never shown on the board.
  function playerId() {
    let id = load(PLAYER_KEY);
    if (!id || !/^[A-Za-z0-9_-]{8,64}$/.test(id)) {
      const bytes = new Uint8Array(16);
      crypto.getRandomValues(bytes);
      id = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
      store(PLAYER_KEY, id);
    }
    return id;
  }

  function pending() {
    try { return JSON.parse(load(QUEUE_KEY) || '[]'); } catch (e) { return []; }
  }
  function savePending(list) { store(QUEUE_KEY, JSON.stringify(list.slice(-MAX_PENDING))); }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function utcDate(offsetDays) {
    const day = new Date(Date.now() - offsetDays * 86400000);
    return day.toISOString().slice(0, 10);
  }

  // ---- The panel ------------------------------------------------------------------------------
  function element(tag, style, text) {
    const node = document.createElement(tag);
    if (style) node.style.cssText = style;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // A fresh panel; `onClose` runs when the player closes it.
  function openPanel(onClose) {
    if (panel) panel.remove();
    panel = element('div', 'position:fixed;left:50%;bottom:4vh;transform:translateX(-50%);' +
      'width:min(92vw,420px);max-height:calc(100vh - 130px);overflow:auto;box-sizing:border-box;padding:14px 16px;' +
      'background:#14161f;color:#e8ebf5;border-radius:14px;z-index:10;' +
      'font:500 16px/1.4 system-ui,sans-serif;box-shadow:0 6px 28px rgba(0,0,0,0.5);' +
      'touch-action:auto;user-select:none');
    panel.id = 'upshot-leaderboard';
    const close = element('button', 'position:absolute;right:10px;top:8px;background:none;border:0;' +
      'color:#c8cde0;font-size:22px;min-width:44px;min-height:44px;cursor:pointer', '×');
    close.setAttribute('aria-label', 'Close the leaderboard');
    close.addEventListener('click', () => {
      panel.remove();
      panel = null;
      if (onClose) onClose();
    });
    panel.appendChild(close);
    document.body.appendChild(panel);
    return panel;
  }

  function line(text, style) {
    const node = element('div', style || 'margin:4px 44px 8px 0', text);
    openPanel().appendChild(node);
    return node;
  }

  // The name, asked once: resolves with it (or the default when the player skips it).
  function askName() {
    const known = load(NAME_KEY);
    if (known) return Promise.resolve(known);
    return new Promise((resolve) => {
      // Closed without a name: the default for now, and asked again next time.
      const box = openPanel(() => resolve('Player'));
      box.appendChild(element('div', 'margin:4px 44px 8px 0', 'Your name on the daily board'));
      const input = element('input', 'width:100%;box-sizing:border-box;padding:10px;font:inherit;' +
        'border-radius:8px;border:1px solid #4a5070;background:#0d0f16;color:inherit');
      input.id = 'upshot-leaderboard-name';
      input.maxLength = 24;
      input.autocomplete = 'nickname';
      const ok = element('button', 'margin-top:10px;min-height:44px;width:100%;font:inherit;' +
        'border-radius:8px;border:0;background:#3d6cf0;color:#fff;cursor:pointer', 'OK');
      ok.id = 'upshot-leaderboard-ok';
      const done = () => {
        // Printable text only, as the server takes it; the default when nothing is left.
        const name = input.value.replace(/[\u0000-\u001f\u007f-\u009f\u2028-\u202e\u2066-\u2069]/g, '')
          .trim().slice(0, 24) || 'Player';
        store(NAME_KEY, name);
        resolve(name);
      };
      ok.addEventListener('click', done);
      input.addEventListener('keydown', (event) => { if (event.key === 'Enter') done(); });
      // The game listens for keys on the whole window and keeps them from the page: keys typed
      // into the name stop here, so they reach the box and not the game.
      for (const kind of ['keydown', 'keypress', 'keyup'])
        input.addEventListener(kind, (event) => event.stopPropagation());
      box.appendChild(input);
      box.appendChild(ok);
      input.focus();
    });
  }

  async function getJson(path) {
    const response = await fetch(path, { cache: 'no-store' });
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  }

  // The player's rank and the day's top 10; a row opens its game.
  async function show(date, answer) {
    let top = null;
    let standing = null;
    try {
      top = await getJson('api/v1/daily/' + date + '/top?limit=10');
      standing = await getJson('api/v1/daily/' + date + '/players/' + playerId() + '?around=0')
        .catch(() => null);
    } catch (e) {
      line('The daily board cannot be reached; your run is kept and sent later.');
      return;
    }
    const box = openPanel();
    box.appendChild(element('div', 'font-weight:700;margin:4px 44px 2px 0', 'Daily board ' + date));
    const rank = standing ? standing.rank : (answer ? answer.rank : 0);
    const rankLine = element('div', 'margin:0 0 10px;color:#c8cde0',
      rank ? 'Your rank: ' + rank + ' of ' + top.players : 'No run of yours on this board yet');
    rankLine.id = 'upshot-leaderboard-rank';
    box.appendChild(rankLine);
    const ownRun = standing ? standing.run : 0;
    for (const row of top.rows) box.appendChild(boardRow(row, row.run === ownRun));
    // Below the top rows, the player's own when it is not among them.
    const own = standing && standing.rows.find((row) => row.you);
    if (own && !top.rows.some((row) => row.run === own.run)) {
      box.appendChild(element('div', 'text-align:center;color:#9aa3c0;line-height:1', '⋯'));
      box.appendChild(boardRow(own, true));
    }
  }

  // One row of the board; a tap opens its game.
  function boardRow(row, yours) {
    const item = element('button', 'display:flex;width:100%;min-height:44px;align-items:center;' +
      'gap:10px;padding:6px 8px;margin:2px 0;border:0;border-radius:8px;font:inherit;' +
      'text-align:left;cursor:pointer;color:inherit;background:' +
      (yours ? '#2b3560' : 'rgba(255,255,255,0.04)'));
    item.className = 'upshot-leaderboard-row' + (yours ? ' yours' : '');
    item.dataset.run = row.run;
    item.appendChild(element('span', 'width:2.2em;color:#9aa3c0', String(row.rank)));
    // textContent only: a name is shown as text, never read as markup.
    item.appendChild(element('span', 'flex:1;overflow:hidden;text-overflow:ellipsis;white-space:nowrap', row.name));
    item.appendChild(element('span', 'font-variant-numeric:tabular-nums', String(row.score)));
    item.setAttribute('aria-label', 'Watch the game of ' + row.name + ', rank ' + row.rank);
    item.addEventListener('click', () => watch(row.run));
    return item;
  }

  async function watch(runId) {
    try {
      const response = await fetch('api/v1/runs/' + runId);
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (panel) { panel.remove(); panel = null; }
      if (window.Module && Module.upshotWatchReplay) Module.upshotWatchReplay(bytes);
      else line('This page cannot play games back yet.');
    } catch (e) {
      line('That game cannot be fetched now.');
    }
  }

  // ---- Sending ----------------------------------------------------------------------------------
  function scheduleRetry() {
    if (retryTimer) return;
    retryTimer = setTimeout(() => { retryTimer = null; flush(); }, retryMs);
    retryMs = Math.min(LAST_RETRY_MS, retryMs * 2);
  }

  // Sends every waiting run, oldest first; what the server cannot take now waits on (and, when
  // `announce`, the player is told so).
  async function flush(announce) {
    if (sending) return;
    sending = true;
    try {
      const oldest = utcDate(1);
      let list = pending().filter((run) => run.date >= oldest);  // the server takes no older day
      savePending(list);
      while (list.length > 0) {
        const run = list[0];
        const name = await askName();
        let response = null;
        try {
          response = await fetch('api/v1/runs?player=' + encodeURIComponent(playerId()) +
            '&name=' + encodeURIComponent(name),
            { method: 'POST', body: fromBase64(run.replay),
              headers: { 'Content-Type': 'application/octet-stream' } });
        } catch (e) {
          response = null;  // offline, or no server at this address
        }
        const status = response ? response.status : 0;
        // Later: no answer, the server busy, failing or not a leaderboard (a plain file server).
        if (status === 0 || status === 408 || status === 429 || status >= 500 ||
            status === 404 || status === 405) {
          if (announce) line('The daily board cannot be reached now; your run is kept and sent later.');
          scheduleRetry();
          return;
        }
        retryMs = FIRST_RETRY_MS;
        list = pending().filter((other) => other.id !== run.id);
        savePending(list);
        let body = null;
        try { body = await response.json(); } catch (e) { body = null; }
        if (response.ok) {
          if (list.length === 0) await show(run.date, body);
        } else if (status === 409) {
          line('The daily board needs the newest game: update the game to be ranked.');
        } else {
          line('The daily board did not take this game' + (body && body.message ? ': ' + body.message : '.'));
        }
      }
    } finally {
      sending = false;
    }
  }

  window.UpshotLeaderboard = {
    // A finished daily game: its board's date ("YYYY-MM-DD") and its replay file's bytes.
    submit: function (date, bytes) {
      const list = pending();
      list.push({ id: Date.now() + '-' + Math.random().toString(36).slice(2), date: date,
                  replay: toBase64(bytes) });
      savePending(list);
      return flush(true);
    },
    flush: flush,
    show: show,
    pendingCount: function () { return pending().length; },
  };

  window.addEventListener('online', () => { retryMs = FIRST_RETRY_MS; flush(); });
  // Whatever waited from an earlier visit goes out once the page is up.
  window.addEventListener('load', () => { if (pending().length) flush(); });
})();
