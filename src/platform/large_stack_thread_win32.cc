#include "platform/large_stack_thread.h"

#include <windows.h>

namespace wexen::platform {

bool run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  // The size is reserved, not committed: pages are taken as the stack grows.
  HANDLE thread = CreateThread(
      nullptr, stack_bytes,
      [](LPVOID data) -> DWORD {
        (*static_cast<const std::function<void()>*>(data))();
        return 0;
      },
      const_cast<std::function<void()>*>(&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

}  // namespace wexen::platform
