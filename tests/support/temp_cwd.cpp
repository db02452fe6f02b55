#include "tests/support/temp_cwd.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test_support {

TempCwd::TempCwd() {
    char old[4096];
    if (!getcwd(old, sizeof old)) throw std::runtime_error("getcwd failed");
    previous_ = old;
    char tmpl[] = "/tmp/vt_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) throw std::runtime_error("mkdtemp failed");
    path_ = d;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempCwd::~TempCwd() {
    if (chdir(previous_.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the folder is still removed.
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace test_support
