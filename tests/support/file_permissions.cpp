/*
 * Takes away the two capabilities that override file permission checks, either from the thread's
 * effective set for an object's lifetime or from the bounding set ahead of an exec. Only the first
 * is undone.
 */
#include "tests/support/file_permissions.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr unsigned kOverrides = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;

bool caps_get(__user_cap_header_struct& h, __user_cap_data_struct (&d)[2]) {
    h = {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &h, d) == 0;
}

}  // namespace

FilePermissionsBind::FilePermissionsBind() {
    __user_cap_header_struct h;
    __user_cap_data_struct d[2] = {};
    if (!caps_get(h, d)) {
        // The capabilities are unknown here, so the effective user id decides.
        binds_ = ::geteuid() != 0;
        return;
    }
    // Neither capability is in effect: binds_ stays true and the destructor restores nothing.
    if ((d[0].effective & kOverrides) == 0) return;
    saved_effective_ = d[0].effective;
    d[0].effective &= ~kOverrides;
    dropped_ = ::syscall(SYS_capset, &h, d) == 0;
    binds_ = dropped_;
}

FilePermissionsBind::~FilePermissionsBind() {
    if (!dropped_) return;
    __user_cap_header_struct h;
    __user_cap_data_struct d[2] = {};
    // Read afresh, so only the low effective word is put back.
    if (!caps_get(h, d)) return;
    d[0].effective = saved_effective_;
    ::syscall(SYS_capset, &h, d);
}

bool bind_file_permissions_for_exec() {
    return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

}  // namespace testing_support
