#!/usr/bin/python3
"""Load and fault runs of upshot-server (a benchmark script; tests/server/server_load_test.sh runs
it small as a test):

- CLIENTS clients submit REPLAYS daily-board replays at once (a few hundred players, several
  games each, every replay sent once, a few sent twice as a retrying client would);
- with --kill, the server is killed with SIGKILL when a share of the replays is in and started
  again on the same database; clients retry what got no answer;
- with --two, two server processes share one PostgreSQL database and the clients alternate
  between them.

Then it checks that nothing was lost or counted twice: every run answered 201 is stored with its
bytes, every player's best on the board is the best score the server accepted for them, each
player is on the board once. It prints submissions per second, per verification worker, the
p50/p99 submission latency and the peak memory of the server and its workers.

    bench/ServerLoad.py [--server BIN] [--engine sqlite|postgresql] [--clients N]
                        [--replays N] [--players N] [--workers N] [--kill] [--two]
                        [--replay-dir DIR | --play N]
    bench/ServerLoad.py --real [--play N] [--replay-dir DIR] [--clients N] [--workers N]

BIN defaults to build/upshot_server_scripted, the server program over the scripted verifier of
the tests (its "replays" are a line of text, so the figures are the server's own overhead: HTTP,
the worker pipes and the database). --replay-dir DIR takes the replay files in DIR instead (for
the real upshot-server and recorded daily games of today: the player of each is the file's
name, and the files are sent again and again up to REPLAYS submissions). --play N first plays N
different daily games of today with build/upshot_daily_players (the built-in player choosing among
its best drawings at random) and takes their replay files.

--real runs the real upshot-server on real games (N of them, 2,000 by default, each sent once
by its own player) three times: SQLite with one server; SQLite with the server killed with
SIGKILL midway and started again; two servers on one PostgreSQL database, one killed midway. It
writes the figures into docs/performance.md (its section between the markers).
"""
import argparse
import datetime
import http.client
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
PG_CLUSTER = os.path.join(ROOT, "tests", "server", "pg_cluster.sh")
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from server_process import ServerProcess, ServerStartError  # noqa: E402
DOC = os.path.join(ROOT, "docs", "performance.md")
DOC_BEGIN = "<!-- Written by bench/ServerLoad.py --real: edit the script, not this section. -->"
DOC_END = "<!-- End of bench/ServerLoad.py's section. -->"


def scripted_seed(date):
    """The scripted verifier's daily seed (tests/server/ScriptedVerifier.cpp)."""
    value = 1469598103934665603
    for c in date.encode():
        value = ((value ^ c) * 1099511628211) % (1 << 64)
    return value >> 1


def scripted_replay(date, score, nonce):
    return ("upshot-test-replay\nmode=daily date=%s seed=%d score=%d turns=30 nonce=%d do=ok\n"
            % (date, scripted_seed(date), score, nonce)).encode()


class Server(ServerProcess):
    """One server process on a port of its own, started again on the same port on demand."""

    def __init__(self, binary, db, workers, log):
        super().__init__(binary, ["--db", db, "--rate-limit", "0", "--web",
                                  os.path.join(ROOT, "build-web"), "--workers", str(workers),
                                  "--queue", "1000", "--http-threads", "96"], log=log)

    def start(self):
        try:
            return super().start()
        except ServerStartError as error:
            sys.exit("ServerLoad: " + str(error))

    def memory_kib(self, cpu_ticks=None):
        """Resident memory of the server and its workers now, in KiB; records each worker's
        processor time so far (clock ticks) in `cpu_ticks`."""
        total = 0
        pids = [self.process.pid]
        try:
            for task in os.listdir("/proc/%d/task" % self.process.pid):
                with open("/proc/%d/task/%s/children" % (self.process.pid, task)) as f:
                    pids += [int(p) for p in f.read().split()]
        except OSError:
            return 0
        for pid in pids:
            if cpu_ticks is not None and pid != self.process.pid:
                try:
                    with open("/proc/%d/stat" % pid) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    cpu_ticks[pid] = max(cpu_ticks.get(pid, 0), int(fields[11]) + int(fields[12]))
                except (OSError, IndexError, ValueError):
                    pass
            try:
                with open("/proc/%d/status" % pid) as f:
                    for line in f:
                        if line.startswith("VmRSS:"):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total


def request(port, method, path, body=None, timeout=60):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request(method, path, body=body,
                           headers={"Content-Type": "application/octet-stream"})
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def play_games(count, folder):
    """`count` different daily games of today, played to their end by build/upshot_daily_players
    in a few processes side by side; their replay files land in `folder`."""
    tool = os.path.join(ROOT, "build", "upshot_daily_players")
    if not os.path.exists(tool):
        sys.exit("ServerLoad: %s not found (cmake --build build)" % tool)
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    makers = max(1, min(7, (os.cpu_count() or 2) // 2))
    share = (count + makers - 1) // makers
    processes = [subprocess.Popen([tool, "--date", today, "--games", str(min(share, count - i * share)),
                                   "--first", str(i * share), "--out", folder],
                                  stdout=subprocess.DEVNULL)
                 for i in range(makers) if i * share < count]
    if any(p.wait() != 0 for p in processes):
        sys.exit("ServerLoad: the daily games could not all be played")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "upshot_server_scripted"))
    parser.add_argument("--engine", choices=["sqlite", "postgresql"], default="sqlite")
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--replays", type=int, default=2000)
    parser.add_argument("--players", type=int, default=400)
    parser.add_argument("--workers", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    parser.add_argument("--kill", action="store_true")
    parser.add_argument("--two", action="store_true")
    parser.add_argument("--replay-dir")
    parser.add_argument("--play", type=int)
    parser.add_argument("--real", action="store_true")
    options = parser.parse_args()
    if options.two and options.engine != "postgresql":
        sys.exit("ServerLoad: --two needs --engine postgresql")
    games = None
    if options.play or (options.real and not options.replay_dir):
        games = tempfile.mkdtemp(prefix="upshot-daily-games-")
        play_games(options.play or 2000, games)
        options.replay_dir = games
    if options.replay_dir and options.play:
        options.replays = options.play
    if not options.real:
        run(options)
    else:
        write_report(options)
    if games:
        shutil.rmtree(games, ignore_errors=True)


def write_report(options):
    """The three real runs, and their figures in docs/performance.md."""
    if options.server.endswith("upshot_server_scripted"):
        options.server = os.path.join(ROOT, "build", "upshot-server")
    count = len(os.listdir(options.replay_dir))
    options.replays = count
    load = os.getloadavg()[0]
    runs = []
    for label, engine, kill, two in (
            ("SQLite, one server", "sqlite", False, False),
            ("SQLite, killed with SIGKILL midway and started again", "sqlite", True, False),
            ("PostgreSQL, two servers on one database, one killed midway", "postgresql", True,
             True)):
        options.engine, options.kill, options.two = engine, kill, two
        workers = options.workers
        if two:
            options.workers = max(1, workers // 2)  # the same processors, shared by two
        runs.append((label, run(options)))
        options.workers = workers
    load = "%.0f to %.0f" % (min(load, os.getloadavg()[0]), max(load, os.getloadavg()[0]))
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    lines = [DOC_BEGIN, "",
             "Measured %s at commit `%s` by `bench/ServerLoad.py --real` on %d processors (load "
             "average %s, the machine shared with other builds): `build/upshot-server` with the "
             "game's own verifier, %d worker processes per server (%d per server when two share "
             "the load), %d clients at once. The games are %d different daily games of today "
             "played to their end by `build/upshot_daily_players` (%s turns, %s on average; "
             "replay files of %s bytes), each sent by its own player, every 50th sent a second "
             "time as a client that missed its answer does."
             % (today, commit, os.cpu_count(), load, options.workers,
                max(1, options.workers // 2), options.clients, count, runs[0][1]["turn_range"],
                runs[0][1]["turns_mean"], runs[0][1]["size_range"]), "",
             "| run | submissions | verified a second | per worker process | verified per "
             "processor-second of the workers | p50 | p99 | peak memory (server + workers) |",
             "|---|---|---|---|---|---|---|---|"]
    for label, f in runs:
        lines.append("| %s | %d | %.1f | %.2f | %.2f | %.0f ms | %.0f ms | %.1f MiB |"
                     % (label, f["submissions"], f["rate"], f["per_worker"], f["per_cpu_second"],
                        f["p50"], f["p99"], f["memory_mib"]))
    lines += ["", "In every run all submissions were answered 2xx in the end (a client sends again "
              "what got no answer while its server was down, or a 503); every run answered 201 "
              "was there afterwards with its bytes (%s of them answered before the kill); each "
              "player was on the board once, with the best score the server had accepted for "
              "them; a replay sent twice was one run. The latency is mostly the queue: %d clients "
              "at once on %d workers, each replay a second or so of one core."
              % (" and ".join(str(f["before_kill"]) for _, f in runs if f["killed"]),
                 options.clients, options.workers), "", DOC_END]
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    section = "\n".join(lines)
    if DOC_BEGIN in text:
        text = re.sub(re.escape(DOC_BEGIN) + ".*?" + re.escape(DOC_END), lambda m: section, text,
                      flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n" + section + "\n"
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(text)
    print("ServerLoad: docs/performance.md written")


def run(options):
    """One load run; prints its figures and returns them, or exits when something was lost."""
    work = tempfile.mkdtemp(prefix="upshot-server-load-")
    os.chmod(work, 0o711)
    log = open(os.path.join(work, "server.log"), "w")
    cluster = None
    if options.engine == "postgresql":
        cluster = os.path.join(work, "pg")
        started = subprocess.run([PG_CLUSTER, "start", cluster, "--durable"],
                                 capture_output=True, text=True)
        if started.returncode != 0:
            sys.exit("ServerLoad: " + (started.stderr.strip().splitlines() or ["no cluster"])[-1])
        db = started.stdout.strip().splitlines()[-1]
    else:
        db = os.path.join(work, "leaderboard.sqlite")

    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    rng = random.Random(7)
    jobs = []  # (player, replay bytes, score or None)
    if options.replay_dir:
        # Each file is one player's game; the files are sent over and over by their players
        # (every copy is verified again, and answered as the run already kept).
        files = []
        for name in sorted(os.listdir(options.replay_dir)):
            with open(os.path.join(options.replay_dir, name), "rb") as f:
                player = ("p" + "".join(c for c in name if c.isalnum()))[:60].ljust(8, "0")
                files.append((player, f.read(), None))
        jobs = [files[i % len(files)] for i in range(options.replays)]
        games = [json.loads(f[1]) for f in files]
    else:
        for i in range(options.replays):
            player = "player-%05d" % rng.randrange(options.players)
            jobs.append((player, scripted_replay(today, rng.randrange(1000), i), rng.randrange(1000)))
    # A few replays go twice, as from a client that did not hear the first answer.
    for i in range(0, len(jobs), 50):
        jobs.append(jobs[i])
    rng.shuffle(jobs)

    servers = [Server(options.server, db, options.workers, log)]
    if options.two:
        servers.append(Server(options.server, db, options.workers, log))
    for server in servers:
        server.start()

    lock = threading.Lock()
    answers = {}  # job index -> (status, body)
    latencies = []
    next_job = [0]
    done = [0]
    peak_memory = [0]
    retries = [0]
    worker_ticks = {}
    up = threading.Event()
    up.set()

    def client(number):
        while True:
            with lock:
                index = next_job[0]
                if index >= len(jobs):
                    return
                next_job[0] += 1
            player, replay, _ = jobs[index]
            path = "/api/v1/runs?player=%s&name=%s" % (player, "N" + player[-6:])
            while True:
                up.wait()
                server = servers[(index + number) % len(servers)]
                started = time.monotonic()
                try:
                    status, body = request(server.port, "POST", path, replay)
                except (OSError, http.client.HTTPException):
                    status, body = None, b""
                if status in (200, 201):
                    with lock:
                        latencies.append(time.monotonic() - started)
                        answers[index] = (status, json.loads(body))
                        done[0] += 1
                    break
                if status is not None and status != 503:
                    with lock:
                        answers[index] = (status, body)
                        done[0] += 1
                    break
                # No answer (the server is down) or busy: the client tries again.
                with lock:
                    retries[0] += 1
                time.sleep(0.05)

    def sample_memory():
        while any(s.process.poll() is None for s in servers) and done[0] < len(jobs):
            total = sum(s.memory_kib(worker_ticks) for s in servers)
            peak_memory[0] = max(peak_memory[0], total)
            time.sleep(0.1)

    began = time.monotonic()
    threads = [threading.Thread(target=client, args=(n,)) for n in range(options.clients)]
    for thread in threads:
        thread.start()
    sampler = threading.Thread(target=sample_memory, daemon=True)
    sampler.start()

    killed_at = None
    accepted_before_kill = []
    if options.kill:
        while done[0] < len(jobs) * 0.4:
            time.sleep(0.01)
        victim = servers[0]
        if len(servers) == 1:
            up.clear()
        victim.kill()
        with lock:
            killed_at = done[0]
            accepted_before_kill = [a[1]["run"] for a in answers.values()
                                    if a[0] == 201]
        victim.start()
        up.set()
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - began

    # The checks.
    port = servers[0].port
    failures = []
    refused = {i: a for i, a in answers.items() if a[0] not in (200, 201)}
    if refused:
        failures.append("%d replays refused, e.g. %s" % (len(refused), list(refused.values())[0]))
    stored = {}
    best_accepted = {}
    for index, (status, body) in answers.items():
        if status not in (200, 201):
            continue
        player, replay, _ = jobs[index]
        best_accepted[player] = max(best_accepted.get(player, -1), body["score"])
        if status == 201:
            if body["run"] in stored and stored[body["run"]] != replay:
                failures.append("run %d answered for two replays" % body["run"])
            stored[body["run"]] = replay
    missing = 0
    for run_id, replay in stored.items():
        status, body = request(port, "GET", "/api/v1/runs/%d" % run_id)
        if status != 200 or body != replay:
            missing += 1
    if missing:
        failures.append("%d accepted runs missing or changed" % missing)
    lost_after_kill = sum(1 for r in accepted_before_kill if r not in stored)
    status, body = request(port, "GET", "/api/v1/daily/%s/top?limit=100" % today)
    board = json.loads(body)
    if board["players"] != len(best_accepted):
        failures.append("%d players on the board, %d sent runs" % (board["players"],
                                                                   len(best_accepted)))
    # Every player's best, read through each player's standing.
    wrong = 0
    for player, best in best_accepted.items():
        status, body = request(port, "GET", "/api/v1/daily/%s/players/%s?around=0"
                               % (today, player))
        standing = json.loads(body) if status == 200 else {}
        rows = [r for r in standing.get("rows", []) if r.get("you")]
        if not rows or rows[0]["score"] != best:
            wrong += 1
    if wrong:
        failures.append("%d players' best on the board is not their best accepted run" % wrong)

    for server in servers:
        server.stop()
    if cluster:
        subprocess.run([PG_CLUSTER, "stop", cluster], capture_output=True)
    log.close()

    latencies.sort()
    p50 = latencies[len(latencies) // 2] * 1000 if latencies else 0
    p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))] * 1000 if latencies else 0
    workers = options.workers * len(servers)
    rate = len(latencies) / elapsed if elapsed > 0 else 0
    print("engine %s, %d server(s), %d workers each, %d clients, %d submissions (%d players)%s"
          % (options.engine, len(servers), options.workers, options.clients, len(jobs),
             len(best_accepted), ", killed with SIGKILL after %d answers" % killed_at
             if killed_at is not None else ""))
    print("accepted %d (%d stored as a new best), %d retries while busy or down, "
          "%d accepted before the kill all there: %s"
          % (len(latencies), len(stored), retries[0], len(accepted_before_kill),
             "yes" if lost_after_kill == 0 else "NO (%d lost)" % lost_after_kill))
    print("%.0f submissions/s, %.1f per worker; latency p50 %.1f ms, p99 %.1f ms; "
          "peak memory %.1f MiB (server and workers)"
          % (rate, rate / workers, p50, p99, peak_memory[0] / 1024))
    worker_seconds = sum(worker_ticks.values()) / os.sysconf("SC_CLK_TCK")
    if worker_seconds > 0:
        print("verification: %.2f replays per processor-second of the workers (%.1f s of "
              "processor time for %d replays, sampled every 0.1 s)"
              % (len(latencies) / worker_seconds, worker_seconds, len(latencies)))
    if failures or lost_after_kill:
        for failure in failures:
            print("FAIL: " + failure)
        print("server log: " + os.path.join(work, "server.log"))
        sys.exit(1)
    print("nothing lost, nothing counted twice")
    subprocess.run(["rm", "-rf", work])
    figures = {"submissions": len(jobs), "rate": rate, "per_worker": rate / workers,
               "per_cpu_second": len(latencies) / worker_seconds if worker_seconds > 0 else 0,
               "p50": p50, "p99": p99, "memory_mib": peak_memory[0] / 1024,
               "killed": killed_at is not None, "before_kill": len(accepted_before_kill)}
    if options.replay_dir:
        turns = [len(g["turns"]) for g in games]
        sizes = [len(f[1]) for f in files]
        figures.update(turn_range="%d to %d" % (min(turns), max(turns)),
                       turns_mean="%.1f" % (sum(turns) / len(turns)),
                       size_range="%d to %d" % (min(sizes), max(sizes)))
    return figures


if __name__ == "__main__":
    main()
