// Placeholder for the host window service until its implementation lands.
#include "host/window.h"
#include "pending/pending.h"

namespace host {

VT_PENDING WindowHandle window_main() {
    pending_note("host::window_main");
    return 0;
}

}  // namespace host
