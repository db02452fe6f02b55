// A window destroyed from outside, with made-up X errors: no X server is
// needed, since the handler only reads the error it is given.
#include <gtest/gtest.h>

#include "host/run_options.h"
#include "host/window.h"
#include "host/x11_watch.h"

#include <X11/Xlib.h>

namespace {

int g_passed_on = 0;
int count_passed_on(Display*, XErrorEvent*) {
    ++g_passed_on;
    return 0;
}

// The handler in place now (Xlib only hands it out by replacing it).
XErrorHandler current_handler() {
    const XErrorHandler h = XSetErrorHandler(count_passed_on);
    XSetErrorHandler(h);
    return h;
}

int report(XErrorHandler handler, unsigned long resource, unsigned char code) {
    XErrorEvent e{};
    e.display = nullptr;
    e.resourceid = resource;
    e.error_code = code;
    return handler(nullptr, &e);
}

// The window another client destroyed closes once, as its close button
// would close it; errors about anything else still reach the handler that
// was there before, until the window is found gone.
TEST(X11Watch, AnErrorAboutTheWindowClosesItOnceAndLaterErrorsAreDropped) {
    const host::RunOptions saved = host::run_options();
    host::set_run_options(host::RunOptions{true, 0, ""});
    host::window_use_scripted_backend(true);
    const host::WindowHandle w =
        host::window_create("t", 320, 240, [](host::WindowHandle, u32, u32, i64) -> i64 { return 0; });
    XSetErrorHandler(count_passed_on);
    g_passed_on = 0;
    constexpr unsigned long kWindow = 0x400008;
    host::x11_watch_ids(nullptr, kWindow);
    const XErrorHandler handler = current_handler();
    ASSERT_NE(handler, count_passed_on);

    report(handler, 0x400010, BadDrawable);  // not the window
    EXPECT_EQ(g_passed_on, 1);
    EXPECT_FALSE(host::x11_window_gone());
    host::WindowMessage m;
    EXPECT_FALSE(host::window_peek_message(&m));

    EXPECT_EQ(report(handler, kWindow, BadWindow), 0);
    EXPECT_TRUE(host::x11_window_gone());
    report(handler, 0x400010, BadDrawable);  // what follows is dropped
    EXPECT_EQ(g_passed_on, 1);
    ASSERT_TRUE(host::window_get_message(&m));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, host::WM_CLOSE);
    EXPECT_FALSE(host::window_peek_message(&m)) << "WM_CLOSE is posted once";

    host::x11_unwatch();
    EXPECT_FALSE(host::x11_window_gone());
    report(handler, kWindow, BadWindow);
    EXPECT_EQ(g_passed_on, 2) << "no window is watched any more";
    XSetErrorHandler(nullptr);
    host::window_use_scripted_backend(false);
    host::set_run_options(saved);
}

}  // namespace
