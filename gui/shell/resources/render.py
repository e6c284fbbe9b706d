"""render.py FOLDER: turns the SVG artwork into the icons, pictures and animation that artwork.rc names."""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ARTWORK = Path(__file__).parent / "artwork"

SMALL_SIZES = [16, 20, 24, 28, 32, 40, 48]
ICONS = {"program": [*SMALL_SIZES, 64, 256],
         **dict.fromkeys(["connected", "connected_overlay", "options", "share", "warning", "error"], SMALL_SIZES)}
TABS = ["general_tab", "accounts_tab", "advanced_tab", "sharing_tab", "bypass_tab"]
STATUSES = ["online", "problematic", "offline", "unknown"]
BARS = 4

PICTURE_ZOOM = 3  # the program scales pictures down to the display's size
BUSY_SIZE, BUSY_FRAMES, BUSY_RATE = 22, 12, 15


def source(name):
    return (ARTWORK / f"{name}.svg").read_text()


def run(command, given=b""):
    return subprocess.run(command, input=given, stdout=subprocess.PIPE, check=True).stdout


def png(svg, width):
    return run(["rsvg-convert", f"--width={width}", "--keep-aspect-ratio"], svg.encode())


def icon(name, sizes):
    with tempfile.TemporaryDirectory() as folder:
        images = [Path(folder, f"{size}.png") for size in sizes]
        for image, size in zip(images, sizes):
            image.write_bytes(png(source(name), size))
        return run(["convert", *images, "-type", "TrueColorAlpha", "ico:-"])


def server_icon(status, bars):
    svg = source("server")
    style = f".status {{ display: none }} #{status} {{ display: inline }}"
    if bars is None:
        style += "#bars { display: none }"
        svg = svg.replace("scale(1)", "translate(2 2) scale(1.5)")
    else:
        style += "".join(f"#bar{bar + 1} {{ fill: #3548a8 }}" for bar in range(bars))
    return png(svg.replace("</svg>", f"<style>{style}</style></svg>"), 16 * PICTURE_ZOOM)


def chunk(name, *parts):
    body = b"".join(parts)
    return name + struct.pack("<I", len(body)) + body


def busy_frame(index):
    """Bottom-up rows of blue, green and red, each padded to four bytes."""
    image = png(source("busy").replace("rotate(0", f"rotate({360 * index // BUSY_FRAMES}"), BUSY_SIZE)
    pixels = run(["convert", "png:-", "-flip", "-depth", "8", "bgr:-"], image)
    row = 3 * BUSY_SIZE
    return b"".join(pixels[start:start + row] + bytes(-row % 4) for start in range(0, len(pixels), row))


def busy_animation():
    """An uncompressed AVI, which is what the animation control plays."""
    frames = [busy_frame(index) for index in range(BUSY_FRAMES)]
    size, side, has_index = len(frames[0]), BUSY_SIZE, 0x10
    main = struct.pack("<10I16x", 1_000_000 // BUSY_RATE, 0, 0, has_index, BUSY_FRAMES, 0, 1, size, side, side)
    stream = b"vidsDIB " + struct.pack("<12x7I4H", 1, BUSY_RATE, 0, BUSY_FRAMES, size, 0, 0, 0, 0, side, side)
    bitmap = struct.pack("<IiiHHII16x", 40, side, side, 1, 24, 0, size)
    index = [b"00db" + struct.pack("<3I", has_index, 4 + number * (8 + size), size) for number in range(BUSY_FRAMES)]
    headers = chunk(b"LIST", b"hdrl", chunk(b"avih", main),
                    chunk(b"LIST", b"strl", chunk(b"strh", stream), chunk(b"strf", bitmap)))
    return chunk(b"RIFF", b"AVI ", headers, chunk(b"LIST", b"movi", *(chunk(b"00db", frame) for frame in frames)),
                 chunk(b"idx1", *index))


def main(folder):
    files = {f"{name}.ico": icon(name, sizes) for name, sizes in ICONS.items()}
    files |= {f"{name}.png": png(source(name), 32 * PICTURE_ZOOM) for name in TABS}
    files["header.png"] = png(source("header"), 300 * PICTURE_ZOOM)
    for status in STATUSES:
        files[f"{status}.png"] = server_icon(status, None)
        files |= {f"{status}{bars}.png": server_icon(status, bars) for bars in range(BARS + 1)}
    files["busy.avi"] = busy_animation()
    folder.mkdir(parents=True, exist_ok=True)
    for name, contents in files.items():
        (folder / name).write_bytes(contents)


main(Path(sys.argv[1]))
