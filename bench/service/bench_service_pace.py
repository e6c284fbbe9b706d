"""The helper service's pace for its own signed client: 40 requests written at once against one request's round trip,
and the share of fresh sessions served while six programs connect from a new process each time."""

import statistics

from rig.certificates import Authority
from rig.helper_pipe import Command, FrameKind, frame
from rig.helper_service import signed_service
from rig.paths import built
from rig.waiting import seconds_of

AT_ONCE = 40
# Each round of 40 is set against the single round trips just before it, so that a machine whose load changes during
# the run changes both sides alike; the median of the rounds' ratios is the figure.
ROUNDS = 25
SINGLES_PER_ROUND = 9
# The round of 40 was 11 times one round trip before the service bounded its threads.
MOST_TIMES_ONE_REQUEST = 16
FLOOD_PROGRAMS, FLOOD_SECONDS = 6, 120
FRESH_SESSIONS = 12
GUI_PATIENCE = 3


def round_of_requests_at_once(client, first_id):
    ids = range(first_id, first_id + AT_ONCE)
    client.write(b"".join(frame(FrameKind.REQUEST, Command.GET_OWNER, request_id) for request_id in ids))
    for request_id in ids:
        client.reply(request_id)


def ratio_of_requests_at_once_to_one(client):
    ratios, ones = [], []
    for round_number in range(ROUNDS):
        one = statistics.median(seconds_of(lambda: client.ok(Command.GET_OWNER)) for _ in range(SINGLES_PER_ROUND))
        first_id = 10_000 + round_number * AT_ONCE
        ratios.append(seconds_of(lambda: round_of_requests_at_once(client, first_id)) / one)
        ones.append(one)
    return statistics.median(ratios), statistics.median(ones)


def bench_requests_at_once_and_sessions_under_a_flood_of_new_processes(world, wine):
    authority = Authority(world.folder)
    authority.trust_in(wine)
    helper, trusted, owner = signed_service(world, wine, authority)
    times_one, one = ratio_of_requests_at_once_to_one(owner)

    floods = [wine.spawn(built("pipe_flood.exe"), "spawn", 1_000_000, FLOOD_SECONDS) for _ in range(FLOOD_PROGRAMS)]
    for flood in floods:
        flood.wait_for_output("flooding")
    served = helper.fresh_sessions_served(trusted, FRESH_SESSIONS, GUI_PATIENCE)
    for flood in floods:
        flood.stop()

    print(f"\n{AT_ONCE} requests at once: {times_one:.1f} times one request's {one * 1000:.2f} ms (median of "
          f"{ROUNDS} rounds); fresh sessions served under {FLOOD_PROGRAMS} programs that spawn a process a "
          f"connection: {served} of {FRESH_SESSIONS} ({served / FRESH_SESSIONS:.0%})")
    assert times_one <= MOST_TIMES_ONE_REQUEST
    assert served == FRESH_SESSIONS
