#pragma once

namespace wexen::shell {

// Makes the product icon, carried inside the program, the icon of every
// window the launcher opens. Call after GTK is initialised.
void set_default_window_icon();

}  // namespace wexen::shell
