#include "gui/trace/session/logic/legend.h"

#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr std::string_view kLegend =
    R"legend(# Each line: the local time, then the latest round-trip time in ms of each probe;
#   - no answer, = no new result yet (a late answer shows its real time).
#   gw    the router (local network, Wi-Fi)
#   s1..  each address of the VPN server, outside the tunnel
#   srv   the server: the average of s1.., - only when every address failed
#   cn    {china} (AliDNS, China), outside the tunnel
#   intl  {abroad} (Cloudflare), outside the tunnel
#   tun   one long-lived connection through the tunnel to {tunnel}, a request a second; + it needed a new connection
# Every 10 s: new = a new connection through the tunnel; c1.. = a new TCP
#   connection to each server address's port outside the tunnel (rst = refused),
#   from 1 s into the 10 s and 6/N s apart; conn = all of them, - only when every
#   address failed.
# Every 10 s the app adds a path line: hop:avg ms[/loss%] on the way to one server
#   address, the primary (see the "primary" notes): its first probe each second (as
#   mtr counts). dst is the server: its loss per echo of the addresses probed, the
#   primary every second and each other address once in 10 s (one silent 5 s and
#   2 probes while others answer is left out). Loss from one hop on to dst is loss
#   on the way; loss at one hop only: that router limits its answers.
#   rp    OpenVPN: ping to the remote server through the VPN, once a connection is watched
# Other programs' connections, one line per program and destination:
#   + the program reached it: through the tunnel, through the system proxy, or
#     outside the VPN; and the engine's route (Xray in -> out, drovel's rule)
#   - its last connection there ended: how long, what went out and came in
#   ! as -, but nothing came back (or a TCP connection never completed)
#   = still open when the trace stopped
#   # process <pid> <name>: the program's file, once per program
# A connection through the VPN that stays open 30 s and keeps receiving is
#   named once more (with Xray's lines about it), and gets a traffic line every 5 s
#   (bytes in and out). The busiest is the watched connection: it gets a ! line
#   when it receives nothing for 10 s, a diagnosis, and probes of its remote server
#   (the other end of the connection). With an attention focus (a folder or a
#   program, chosen in the window) only its connections are watched.
# flows: the engine's connections to each server address: bytes, bytes not yet
#   acknowledged, retransmission backoff, and round-trip time.
# Every 30 s (7 s into a 10 s): rc = a new TCP connection to the remote server
#   through the VPN: with OpenVPN its time; through Xray (which answers SOCKS at
#   once) data:<ms> = the remote server sent first, after <ms>; open = the VPN
#   server reached it (it stays quiet); closed:<ms> = the VPN server could not
#   reach it.
# Windows lets only an administrator turn on a TCP connection's statistics: the VPN
#   helper turns them on for this session's programs and the VPN engine (see the
#   "TCP statistics" note). With them a TCP connection's - and ! lines give its bytes
#   (not its packets), and flows is as on macOS, but conn counts TCP connections only
#   (Windows counts no UDP socket's bytes and gives it no destination), and with Xray
#   in and out are Xray's counts of each address's outbounds (what they carried, over
#   any transport, QUIC too). When the addresses got less than half of what the VPN
#   received, flows adds "VPN in +N B, out +N B (more than the addresses above)".
#   Without TCP statistics the - and ! lines give what the
#   engine counted (tun2proxy's bytes of a TCP connection in the tunnel,
#   Xray's UDP packets, drovel's bytes), else "counts unknown"; such a TCP connection
#   is never watched; flows gives the engine's connections and the VPN's bytes. ? =
#   Windows does not say which program. Windows gives a UDP socket no destination:
#   a program's UDP is named only in the tunnel (from tun2proxy's log) or through
#   Xray's SOCKS relay. A connection shorter than a tenth of a second may be missed.
# Windows: the busiest server address (Xray), which the path lines follow when no
#   connection is watched, received the most (by Xray's counts, else by TCP statistics
#   when the engine's TCP connections carry most of the VPN's traffic), else has the most
#   of the engine's connections.
# The export has xray.log (XTLS) or drovel.log (SRW): the engine's own lines while
#   tracing, without the ones per packet or chunk of data.
# Lines with ! mark a probe that stopped or started answering (for the server: all
#   its addresses); # lines are context, including one address that stopped.
)legend";

constexpr std::string_view kSimpleProbingLegend =
    R"legend(# Simple probing (for networks that throttle traffic): the server address the
#   trace follows (the watched connection's server, else the busiest, else s1;
#   noted) gets a ping every second and a connection every 10 s; the other
#   addresses a ping every 5 s (= in between) and a connection once a minute;
#   conn = the addresses connected to in the 10 s; new every 30 s; the path
#   lines probe the other addresses once a minute.
)legend";

}  // namespace

std::string legend_text(bool simple_probing) {
    std::string text = common::replace_all(kLegend, "{china}", kChinaAddress);
    text = common::replace_all(text, "{abroad}", kAbroadAddress);
    text = common::replace_all(text, "{tunnel}", kTunnelEndpoint);
    if (simple_probing) text += kSimpleProbingLegend;
    return text;
}

}  // namespace trace
