#!/usr/bin/env python3
"""Simulates the common colour-vision deficiencies on a screenshot and on the figure colours.

    tools/colour_blind_sim.py SHOT.png OUTDIR [assets/scenes/materials.json]

Writes OUTDIR/<shot>-protanopia.png, -deuteranopia.png and -tritanopia.png (ImageMagick's
`convert` applies the matrix in linear RGB) and prints, for each deficiency, the CIE76 colour
difference (delta E) between every two figure materials as that viewer sees them; pairs under
about 20 are hard to tell apart on a small cube, under 10 they collapse.

The matrices are Machado, Oliveira and Fernandes (2009) at severity 1.0 (full dichromacy).
"""
import itertools
import json
import os
import subprocess
import sys

MATRICES = {
    "protanopia": [[0.152286, 1.052583, -0.204868],
                   [0.114503, 0.786281, 0.099216],
                   [-0.003882, -0.048116, 1.051998]],
    "deuteranopia": [[0.367322, 0.860646, -0.227968],
                     [0.280085, 0.672501, 0.047413],
                     [-0.011820, 0.042940, 0.968881]],
    "tritanopia": [[1.255528, -0.076749, -0.178779],
                   [-0.078411, 0.930809, 0.147602],
                   [0.004733, 0.691367, 0.303900]],
}


def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_lab(rgb):
    r, g, b = (to_linear(c) for c in rgb)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116

    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def simulate(rgb, m):
    lin = [to_linear(c) for c in rgb]
    out = [max(0.0, min(1.0, sum(m[i][j] * lin[j] for j in range(3)))) for i in range(3)]
    return [12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055 for c in out]


def delta_e(a, b):
    return sum((p - q) ** 2 for p, q in zip(to_lab(a), to_lab(b))) ** 0.5


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    shot, outdir = sys.argv[1], sys.argv[2]
    materials = sys.argv[3] if len(sys.argv) > 3 else "assets/scenes/materials.json"
    os.makedirs(outdir, exist_ok=True)
    base = os.path.splitext(os.path.basename(shot))[0]
    for name, m in MATRICES.items():
        matrix = " ".join(str(v) for row in m for v in row)
        out = os.path.join(outdir, f"{base}-{name}.png")
        subprocess.run(["convert", shot, "-colorspace", "RGB", "-color-matrix", matrix,
                        "-colorspace", "sRGB", out], check=True)
        print("wrote", out)

    with open(materials) as f:
        data = json.load(f)["Materials"]
    colours = {k: [int(v["Color"][i:i + 2], 16) / 255 for i in (1, 3, 5)]
               for k, v in data.items() if "Symbol" in v}
    for name, m in [("normal", None)] + list(MATRICES.items()):
        seen = {k: (simulate(c, m) if m else c) for k, c in colours.items()}
        pairs = sorted((delta_e(seen[a], seen[b]), a, b)
                       for a, b in itertools.combinations(seen, 2))
        print(f"{name:13s}", "  ".join(f"{a}/{b} {d:.0f}" for d, a, b in pairs[:4]))


if __name__ == "__main__":
    main()
