"""The upload of crash dumps."""

import base64
import hashlib
import os

import pytest

from rig import wait_for
from rig.api_server import build_setting
from rig.scripted_http import Hang, Reply

BOUNDARY = "---------------------------14737809831466499882746641449"
WRITTEN = 1_700_000_000


def file_time(seconds):
    return (seconds + 11_644_473_600) * 10_000_000


@pytest.fixture
def dumps(wine):
    """The GUI's and the helper service's."""
    paths = [wine.app_data / "lumrel/Morvane/logs/com.zembric.lumrel.dmp",
             wine.temp / "lumrel/Morvane/com.zembric.lumrelhelper.crash.dmp"]
    for path, content in zip(paths, (b"\0\xffgui", b"helper")):
        path.parent.mkdir(parents=True)
        path.write_bytes(content)
        os.utime(path, (WRITTEN, WRITTEN))
    return paths


def test_a_dump_is_sent_in_its_form_and_deleted_only_when_accepted(dumps, provider, client):
    provider.override("crash", lambda request: Reply(500 if b"lumrelhelper" in request.body else 200))
    client.send_dumps()
    provider.wait_for("crash", 2)
    wait_for(lambda: not dumps[0].exists())
    client.release_crash_log_sender()
    assert dumps[1].exists()

    request = next(request for request in provider.requests if b"lumrelhelper" not in request.body)
    check_value = hashlib.sha256(build_setting("kCrashReportConstant")[0].encode() + b"\0\xffgui").hexdigest()
    assert (request.method, request.target) == ("POST", f"/ccr.php?hash={check_value}&version=&is_binary=yes")
    assert request.headers["Host"] == build_setting("kCrashReportHost")[0]
    assert request.headers["Content-Type"] == f"multipart/form-data; boundary={BOUNDARY}"
    assert request.body == (
        f"\r\n--{BOUNDARY}\r\n"
        'Content-Disposition: form-data; name="crashlog"; filename="com.zembric.lumrel.dmp"\r\n'
        "Content-Type: application/octet-stream\r\n\r\n"
    ).encode() + base64.b64encode(b"\0\xffgui") + f"\r\n--{BOUNDARY}--\r\n".encode()


def test_only_newer_dumps_are_sent_and_an_upload_does_not_hold_up_the_end(dumps, provider, client):
    provider.override("crash", Hang())
    os.utime(dumps[1], (WRITTEN + 1, WRITTEN + 1))
    client.send_dumps(newer_than=file_time(WRITTEN))
    assert b"lumrelhelper" in provider.wait_for("crash").body
    client.release_crash_log_sender()
    assert client.log().count("LIBCURL: DNS servers") == 1 and all(dump.exists() for dump in dumps)
