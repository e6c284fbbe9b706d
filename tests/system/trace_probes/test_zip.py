"""The export's archives, held against unzip and Python."""

import io
import os
import struct
import time
import zipfile

from rig.servers import payload

NAME = "trace.txt"
TEXT = "a trace " * 50
LIMIT = len(TEXT)


def test_others_read_our_archives(world, driver):
    contents = {NAME: TEXT.encode(), "empty.log": b"", "größe.bin": payload(700_000)}
    for name, content in contents.items():
        (world.folder / name).write_bytes(content)
    os.utime(world.folder / NAME, (0, time.mktime((2024, 3, 5, 14, 2, 10, 0, 0, -1))))
    archive = world.folder / "export.zip"

    assert driver.run("pack", archive, *(world.folder / name for name in contents)) == []
    world.client.run("unzip", "-tq", archive)
    with zipfile.ZipFile(archive) as opened:
        assert [(name, opened.read(name)) for name in opened.namelist()] == list(contents.items())
        assert opened.getinfo(NAME).date_time[:2] == (2024, 3)
    assert driver.run("unpack", NAME, LIMIT, archive) == [TEXT]
    assert driver.run("unpack", "empty.log", LIMIT, archive) == [""]


def test_a_failed_archive_is_not_left_behind(wine, driver):
    (wine.drive_c / NAME).write_text(TEXT)
    assert driver.run("pack", r"C:\export.zip", rf"C:\{NAME}", r"C:\missing.log") == [
        r"Could not read C:\missing.log (error 2)."]
    assert not (wine.drive_c / "export.zip").exists()
    assert driver.run("pack", r"C:\none\export.zip") == [r"Could not create C:\none\export.zip (error 3)."]
    assert driver.run("unpack", NAME, LIMIT, r"C:\export.zip") == ["It could not be opened (error 2)."]


def archive_of(*entries, method=zipfile.ZIP_DEFLATED, comment=b""):
    file = io.BytesIO()
    with zipfile.ZipFile(file, "w", method) as archive:
        archive.comment = comment
        for name, text in entries:
            archive.writestr(name, text)
    return file.getvalue()


def patched(archive, signature, offset, value):
    """With another 32-bit value in the record that has this signature."""
    at = archive.index(signature) + offset
    return archive[:at] + struct.pack("<I", value) + archive[at + 4:]


def test_we_read_their_archives_and_say_what_is_wrong_with_damaged_ones(world, driver):
    local, listed, end = b"PK\3\4", b"PK\1\2", b"PK\5\6"
    deflated = archive_of((NAME, TEXT))
    stored = archive_of((NAME, TEXT), method=zipfile.ZIP_STORED)
    cases = [
        (stored, TEXT),
        (archive_of(("Trace.txt", "other"), (f"folder\\{NAME}", "first"), (NAME, "second"),
                    comment=b"c" * 65535), "first"),
        (b"x" * 21, "It is not a zip archive."),
        (deflated + b"x" * 65536, "It is not a zip archive."),
        (archive_of(), f"It holds no {NAME}."),
        (patched(deflated, end, 16, 0xFFFFFFF0), "Its directory is damaged."),
        (archive_of(*((f"{number}.log", "") for number in range(20))), "Its directory is damaged."),  # beyond the limit
        (archive_of((NAME, TEXT + "!")), "Its trace is too large to read."),
        (patched(archive_of((NAME, TEXT + "!"), method=zipfile.ZIP_STORED), listed, 24, 1),
         "Its trace is too large to read."),
        (patched(deflated, local, 0, 0), "An entry is damaged."),
        (patched(deflated, listed, 42, 0xFFFFFFF0), "An entry is damaged."),
        (patched(deflated, listed, 16, 1), "An entry is damaged."),
        (stored.replace(b"a trace", b"A trace", 1), "An entry is damaged."),
        (patched(deflated, listed, 20, LIMIT), "An entry could not be read."),
        (patched(deflated, listed, 24, LIMIT - 1), "An entry could not be decompressed."),
        (patched(archive_of((NAME, "short")), listed, 24, 6), "An entry could not be decompressed."),
        (archive_of((NAME, TEXT), method=zipfile.ZIP_BZIP2), "An entry is compressed in a way this app does not read."),
    ]
    paths = [world.folder / f"{number}.zip" for number in range(len(cases))]
    for path, (archive, _) in zip(paths, cases):
        path.write_bytes(archive)
    assert driver.run("unpack", NAME, LIMIT, *paths) == [expected for _, expected in cases]
