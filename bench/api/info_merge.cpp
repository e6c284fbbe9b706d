// Prints the processor seconds that it takes to read two INFO replies and merge them into an empty configuration.
#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "gui/api/account/account_configuration.h"
#include "gui/api/protocol/info_reply.h"

namespace {

const ApiLog kNoLog(nullptr);

std::string read_file(const char* path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

void merge(const std::string& body, AccountConfiguration& configuration) {
    InfoReply reply = parse_info_reply(body, {}, kNoLog).value();
    configuration.update_held_servers(reply);
    configuration.adopt_server_list(reply);
    if (reply.error || configuration.servers.snapshot().size() != reply.servers.size()) std::abort();
}

}  // namespace

int main(int count, char** arguments) {
    if (count != 3) return 2;
    const std::string first = read_file(arguments[1]);
    const std::string second = read_file(arguments[2]);

    AccountConfiguration warm_up(kNoLog);  // reads the built-in template, which would flatter the ratio
    merge(R"({"protoversion": "2017.07", "action": "info", "info": []})", warm_up);
    malloc_trim(0);  // or a small reply would fit into the pages freed so far, and only a large one pay for new ones

    AccountConfiguration configuration(kNoLog);
    const std::clock_t start = std::clock();
    merge(first, configuration);
    merge(second, configuration);
    std::printf("%f\n", static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    return 0;
}
