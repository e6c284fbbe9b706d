// lumrelhelper, the privileged half of the client.
#include "helper/engines/engines.h"
#include "helper/service/helper_main.h"
#include "helper/service/library/router/router.h"

int wmain(int count, wchar_t** arguments) {
    lumrel::engine_ops engines = lumrel::all_engine_ops();
    engines.router_reset = lumrel::router_reset;
    helper::helper_main(count > 1 ? arguments[1] : L"", engines);
}
