/*
 * Logs each distinct name once per process; a mutex guards the shared set, so threads may call it.
 */
#include "pending/pending.h"

#include <mutex>
#include <set>
#include <string>
#include "host/debug.h"

void pending_note(const char* name) {
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> g(lock);
    if (seen.insert(name).second) host::debug_printf("pending: %s\n", name);
}
