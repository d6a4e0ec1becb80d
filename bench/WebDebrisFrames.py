#!/usr/bin/python3
"""The page's frames split by whether debris flies in them (a benchmark script, not a test):
WebBench's play (the tutorial's drag, then standing lines drawn for rows, their flights, clears
and debris) in headless Chromium at a phone's size, with the game's own timers of its frame's
parts, and after each frame the number of bodies the physics steps
(upshot_web_physics_bodies). Prints, per build and CPU rate, for the frames with no body, the
frames with some and all of them: how many, the frame's own work (the animation-frame callback
minus its WebGL calls) median and 95th percentile, and the mean of each part of the frame.

    taskset -c 11-14 bench/WebDebrisFrames.py [--rates 4] [--drawings N] [--runs N]
                                              [--baseline DIR] [BUILD_WEB_DIR]

A build without the body count (a page older than it) is refused: the split is the point.
"""
import argparse
import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import WebBench as bench  # noqa: E402  (its page, play and probe)

# The game's timers of its frame's parts, then the bodies being stepped once the frame is over.
bench.SPLIT_ON = """
if (Module._upshot_web_frame_split && Module._upshot_web_physics_bodies) {
  const at = Module._upshot_web_frame_split() >> 3;
  upshotProbe.split = () => {
    const parts = Array.from(Module.HEAPF64.subarray(at, at + 6));
    parts.push(Module._upshot_web_physics_bodies());
    return parts;
  };
}
"""
PARTS = bench.SPLIT_PARTS + ("other",)


def parts_of(frame):
    """The game's timers and the body count of a probe's frame ([callback ms, WebGL ms, ...,
    [parts]]), or None."""
    last = frame[-1] if frame else None
    return last if isinstance(last, list) and len(last) >= 7 else None


def summary(frames):
    """Count, median and 95th percentile of the own work, mean of each part, mean bodies."""
    if not frames:
        return None
    work = sorted(f[0] - f[1] for f in frames)
    sums = [0.0] * len(PARTS)
    bodies = 0
    for frame in frames:
        total, gl, parts = frame[0], frame[1], parts_of(frame)
        own = list(parts[:6])
        own[bench.SPLIT_PARTS.index("draw")] -= gl
        for i, v in enumerate(own):
            sums[i] += v
        sums[-1] += total - sum(parts[:6])
        bodies += parts[6]
    n = len(frames)
    return {"frames": n, "median": statistics.median(work),
            "p95": bench.percentile(work, 0.95), "parts": [v / n for v in sums],
            "bodies": bodies / n}


def measure(folder, rates, drawings, runs, cells):
    results = {}
    server, url = bench.serve_web.serve(folder, 0, bench.MeteredHandler)
    try:
        for rate in rates:
            frames = []
            for _ in range(runs):
                frames += bench.frame_work(url, rate, cells, drawings)
            if any(parts_of(f) is None for f in frames):
                sys.exit(f"WebDebrisFrames: {folder} has no body count "
                         "(upshot_web_physics_bodies): build it with one")
            still = [f for f in frames if parts_of(f)[6] == 0]
            flying = [f for f in frames if parts_of(f)[6] > 0]
            results[rate] = {"no debris": summary(still), "debris": summary(flying),
                             "all": summary(frames)}
    finally:
        server.shutdown()
        server.server_close()
    return results


def print_results(label, results):
    print(f"== {label}")
    head = "  ".join(f"{p:>9}" for p in PARTS)
    for rate, groups in results.items():
        print(f"CPU {rate}x: frames  median    p95  bodies  {head}   (ms a frame, means)")
        for name, s in groups.items():
            if s is None:
                print(f"  {name:<10} none")
                continue
            parts = "  ".join(f"{v:9.2f}" for v in s["parts"])
            print(f"  {name:<10} {s['frames']:5d} {s['median']:7.2f} {s['p95']:6.2f} "
                  f"{s['bodies']:7.1f}  {parts}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(bench.ROOT, "build-web"))
    parser.add_argument("--baseline", help="an earlier build-web folder (with the body count)")
    parser.add_argument("--rates", default="4", help="CPU slowdowns (default 4)")
    parser.add_argument("--drawings", type=int, default=3,
                        help="drawings after the tutorial's in each play (default 3)")
    parser.add_argument("--runs", type=int, default=1, help="plays pooled (default 1)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    rates = tuple(float(r) if "." in r else int(r) for r in args.rates.split(","))
    with open(os.path.join(bench.ROOT, "assets", "scenes", "game.json")) as f:
        cells = json.load(f)["TutorialAllowedDrawPoints"]
    out = {}
    builds = ([("before", args.baseline)] if args.baseline else []) + [("this build", args.build)]
    for label, folder in builds:
        if not os.path.isfile(os.path.join(folder, "index.html")):
            sys.exit(f"WebDebrisFrames: {folder}/index.html not found (run `make web`)")
        out[label] = measure(folder, rates, args.drawings, args.runs, cells)
        print_results(f"{label}: {folder}", out[label])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
