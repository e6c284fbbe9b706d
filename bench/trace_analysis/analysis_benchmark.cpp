// analysis_benchmark SECONDS: prints the processor milliseconds that analysing a trace of that length takes.
#include <cstdio>
#include <ctime>

#include "common/format.h"
#include "gui/trace/analysis/report.h"

namespace {

std::string make_trace(int seconds) {
    std::string text = "# trace format: 3\n00:00:00.000 # connection: \"Tokyo\" xray connected\n";
    for (int second = 0; second < seconds; ++second) {
        const auto add = [&](const std::string& rest) {
            text += trace::time_of_day_text(second) + ".000 " + rest + "\n";
        };
        const char* server = second % 3600 < 60 ? "-" : "35";
        add(common::format("gw=1.8 s1=%s s2=36 s3=%s srv=%s cn=41 intl=27 tun=36", second % 20 ? "34" : "-", server,
                           server));
        if (second % 10 == 0) add("path 3 addr: 1:0.9 2:4.8 3:- 4:11/10% 5:20/10% dst:23/10%");
        if (second % 5 != 0) continue;
        const std::string flow =
            common::format("app%d tcp host%d.example port 443 through the system proxy", second % 35, second);
        add("+ " + flow + ": Xray socks -> proxy");
        add((second % 100 ? "- " : "! ") + flow + ", after 3.0 s: out 1.2 kB, in nothing; Xray socks -> proxy");
    }
    return text;
}

}  // namespace

int main(int, char** arguments) {
    const std::string text = make_trace(std::stoi(arguments[1]));
    const std::clock_t start = std::clock();
    trace::analyse(text, "");
    std::printf("%f\n", 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
}
