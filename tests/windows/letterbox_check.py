"""Checks a full-screen screenshot of the Windows player (a binary PPM of 8 or 16 bits, as
ImageMagick's `import -window root shot.ppm` writes it): the picture is the largest whole multiple k of 160x120 that
fits the screen, centred, everything around it black, every k x k block of it one colour, not
all black; with --backdrop also the end-to-end tests' backdrop (a pixel checker, red on the
left half, green on the right) in its blocks.
Usage: letterbox_check.py SHOT.ppm [--backdrop]"""

import sys

import numpy as np


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    top = int(fields[3])
    if fields[0] != b"P6" or top not in (255, 65535):
        raise SystemExit(f"{path}: not a binary PPM of 8 or 16 bits")
    width, height = int(fields[1]), int(fields[2])
    if top == 255:
        return np.frombuffer(data, np.uint8, width * height * 3, at + 1).reshape(height, width, 3)
    wide = np.frombuffer(data, ">u2", width * height * 3, at + 1).reshape(height, width, 3)
    return (wide >> 8).astype(np.uint8)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    shot = read_ppm(sys.argv[1]).astype(np.int32)
    height, width = shot.shape[:2]
    k = min(width // 160, height // 120)
    w, h = 160 * k, 120 * k
    x, y = (width - w) // 2, (height - h) // 2
    picture = shot[y:y + h, x:x + w]
    around = shot.copy()
    around[y:y + h, x:x + w] = 0
    if around.any():
        ys, xs = np.nonzero(around.any(axis=2))
        raise SystemExit(f"not black around the {w}x{h} picture at {x},{y}: pixel {xs[0]},{ys[0]}")
    blocks = picture.reshape(120, k, 160, k, 3)
    first = blocks[:, :1, :, :1, :]
    if (blocks != first).any():
        by, _, bx, _, _ = np.nonzero(blocks != first)[:5]
        raise SystemExit(f"block {bx[0]},{by[0]} of the {k}x picture is not one colour")
    canvas = first[:, 0, :, 0, :]
    if not canvas.any():
        raise SystemExit("the picture is black")
    if len(sys.argv) > 2 and sys.argv[2] == "--backdrop":
        left, right = canvas[:, :80].sum(axis=(0, 1)), canvas[:, 80:].sum(axis=(0, 1))
        differing = (canvas[:, 1:, :2] != canvas[:, :-1, :2]).any(axis=2).mean()
        if not (left[0] > 2 * left[1] and right[1] > 2 * right[0]) or differing < 0.5:
            raise SystemExit(f"the backdrop does not show: left RGB {left}, right {right}, "
                             f"{differing:.0%} of neighbouring blocks differ")
    print(f"{sys.argv[1]}: {w}x{h} ({k}x blocks) centred at {x},{y} on a {width}x{height} screen, black around")


main()
