// Takes any arguments, prints nothing, makes no window and never ends by itself: a program that starts and never
// answers.
#include "common/win32.h"

int wmain() {
    Sleep(INFINITE);
    return 0;
}
