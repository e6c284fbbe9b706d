"""Links that a user can plant at a name in a folder of their own, where a program that runs as SYSTEM writes. Each
plant returns a check that what the link leads to is as it was."""

import os


def a_link_to_a_file(wine, name):
    victim = wine.drive_c / "boot.ini"
    victim.write_bytes(b"[boot loader]\r\n")
    os.symlink(victim, name)
    return lambda: victim.read_bytes() == b"[boot loader]\r\n"


def a_link_to_nothing(wine, name):
    target = wine.drive_c / "windows/system32/made.dll"
    os.symlink(target, name)
    return lambda: not target.exists()


def a_second_name(wine, name):
    victim = wine.drive_c / "windows/win.ini"
    before = victim.read_bytes()
    os.link(victim, name)
    return lambda: victim.read_bytes() == before


PLANTS = [a_link_to_a_file, a_link_to_nothing, a_second_name]
PLANT_NAMES = ["a link to a file", "a link to nothing", "a hard link"]
