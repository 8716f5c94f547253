// Wine's ntdll exports wine_get_version; Windows' does not.
#include <windows.h>

#include "support/wine.h"

namespace testsupport {

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
