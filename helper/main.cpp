// lumrelhelper, the privileged half of the client.
#include "helper/engines/engines.h"
#include "helper/service/helper_main.h"

int wmain(int count, wchar_t** arguments) {
    helper::helper_main(count > 1 ? arguments[1] : L"", lumrel::all_engine_ops());
}
