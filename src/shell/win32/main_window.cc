#include "shell/win32/main_window.h"

#include "app/main_window_facts.h"
#include "platform/os_error.h"
#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"WexenStoreMainWindow";
constexpr const app::MainWindowFacts& kFacts = app::kMainWindow;
constexpr COLORREF kBackground = RGB(kFacts.red, kFacts.green, kFacts.blue);
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
constexpr UINT kLogicalDpi = USER_DEFAULT_SCREEN_DPI;

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  // Until WM_NCCREATE there are none.
  static MainWindowHooks none;
  auto* held = reinterpret_cast<MainWindowHooks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  const MainWindowHooks& hooks = held != nullptr ? *held : none;
  switch (message) {
    case WM_SIZE:
      call(hooks.resized);
      call(hooks.moved);
      return 0;
    case WM_MOVE:
      call(hooks.moved);
      return 0;
    case WM_SETFOCUS:
      call(hooks.focused);
      return 0;
    case WM_TIMER:
      if (hooks.timer) hooks.timer(wparam);
      return 0;
    case WM_CLOSE:
      call(hooks.closing);
      DestroyWindow(window);
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE minimum =
          main_window_outer_size(kFacts.min_width, kFacts.min_height, GetDpiForWindow(window));
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {minimum.cx, minimum.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // The system's suggestion keeps the logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

Status register_window_class(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = main_window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = CreateSolidBrush(kBackground);
  window_class.lpszClassName = kWindowClass;
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kProductIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kProductIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  // Registered already by an earlier window of this program: the same class.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail(platform::last_os_error_text());
  }
  return {};
}

}  // namespace

SIZE main_window_outer_size(int width, int height, UINT dpi) {
  RECT rect{0, 0, MulDiv(width, static_cast<int>(dpi), kLogicalDpi),
            MulDiv(height, static_cast<int>(dpi), kLogicalDpi)};
  AdjustWindowRectExForDpi(&rect, kStyle, FALSE, kExStyle, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Result<HWND> create_main_window(HINSTANCE instance, const std::string& title,
                                MainWindowHooks* hooks) {
  if (auto registered = register_window_class(instance); !registered) {
    return fail(registered.error());
  }
  // Made at the logical size first; the monitor it lands on decides its DPI,
  // and so its size in pixels.
  const SIZE initial = main_window_outer_size(kFacts.width, kFacts.height, kLogicalDpi);
  HWND window = CreateWindowExW(kExStyle, kWindowClass, platform::wide_from_utf8(title).c_str(),
                                kStyle, CW_USEDEFAULT, CW_USEDEFAULT, initial.cx, initial.cy,
                                nullptr, nullptr, instance, hooks);
  if (window == nullptr) return fail(platform::last_os_error_text());
  const SIZE scaled = main_window_outer_size(kFacts.width, kFacts.height, GetDpiForWindow(window));
  SetWindowPos(window, nullptr, 0, 0, scaled.cx, scaled.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return window;
}

int run_message_loop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace wexen::shell::win32
