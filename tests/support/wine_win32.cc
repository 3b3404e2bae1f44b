// windows.h before every other Windows header.
#include <windows.h>

#include "support/links.h"

namespace wexen::test {

// Wine's own ntdll exports its version; Windows' does not.
bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace wexen::test
