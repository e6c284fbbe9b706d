// lumrelhelper, the privileged half of the client.
#include "helper/service/helper_main.h"

int wmain(int count, wchar_t** arguments) {
    helper::helper_main(count > 1 ? arguments[1] : L"", lumrel::engine_ops{});
}
