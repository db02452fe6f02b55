// The single-instance guard: our stand-in for a named mutex. A lock file
// named after the mutex lives in the user's runtime folder ($XDG_RUNTIME_DIR
// when it is an absolute path; else /tmp, where the user id is appended to
// the name so that users do not block one another) and is held with flock while the process runs; the
// system drops it when the process ends, however it ends.
#pragma once
#include <string>
#include "host/types.h"

namespace host {

enum class InstanceLockResult {
    Taken,          // this process now holds the lock
    HeldElsewhere,  // another process (or another open of it here) holds it
    Unavailable,    // the lock file cannot be opened; nothing is held
};

// Tries to take the lock `name` without waiting. On Taken, *handle receives
// the handle to release; otherwise it is −1.
InstanceLockResult instance_lock_acquire(const char* name, i32* handle);
// Releases a handle from instance_lock_acquire (−1 is ignored). Only closes a
// descriptor, so it may also be called from a signal handler.
void instance_lock_release(i32 handle);
// The lock file's path for `name`.
std::string instance_lock_path(const char* name);

}  // namespace host
