import pytest

from rig.helper_pipe import Command, Kind
from rig.helper_service import HelperService


class ScriptedService(HelperService):
    def run_connection(self, client, name="home"):
        """Adds and starts a configuration whose WAIT_CONN_EST lasts until it is cancelled."""
        path = self.tmp_dir / f"{name}.conf"
        path.write_text(name)
        assert client.add_config(path, Kind.XRAY) == name
        client.ok(Command.START_CONFIG, name)
        return name

    def begin_waiting(self, client, name):
        """Returns the id of a request that now holds the library."""
        earlier = self.log().count("scripted: waiting")
        request = client.send(Command.WAIT_CONN_EST, name)
        self.wait_for_log("scripted: waiting", earlier + 1)
        return request


@pytest.fixture
def scripted(wine):
    return ScriptedService(wine, "scripted_helper.exe").start()
