// Message boxes. With a display: SDL's message box, owned by the main window
// when there is one. Headless (no display, or VANTERROW_HEADLESS) and in
// tests: a scripted responder answers; the default one answers with the
// first button (OK or YES) and writes the box to the debug sink. An empty
// caption shows the default caption "Error". Texts are UTF-8.
#pragma once
#include <functional>
#include <string>
#include "host/types.h"

namespace host {

// Button sets and answers keep their Windows values.
inline constexpr u32 MB_OK = 0x0;
inline constexpr u32 MB_OKCANCEL = 0x1;
inline constexpr u32 MB_YESNOCANCEL = 0x3;
inline constexpr u32 MB_YESNO = 0x4;
inline constexpr u32 MB_ICONERROR = 0x10;
inline constexpr u32 MB_ICONQUESTION = 0x20;
inline constexpr u32 MB_ICONWARNING = 0x30;
inline constexpr u32 MB_ICONEXCLAMATION = 0x30;
inline constexpr u32 MB_ICONINFORMATION = 0x40;
inline constexpr i32 IDOK = 1;
inline constexpr i32 IDCANCEL = 2;
inline constexpr i32 IDYES = 6;
inline constexpr i32 IDNO = 7;

// Shows the box and returns the answer.
i32 message_box(const std::string& text, const std::string& caption, u32 flags);

// Tests: every box goes to `responder` instead, with the caption as given
// (empty when none); nullptr restores the default.
using MessageBoxResponder = std::function<i32(const std::string& text, const std::string& caption, u32 flags)>;
void set_message_box_responder(MessageBoxResponder responder);

}  // namespace host
