// A fresh temporary folder made the current folder for the lifetime of the
// object (the previous current folder is restored, then the folder removed).
#pragma once
#include <string>
#include "tests/support/temp_dir.h"

namespace test_support {

class TempCwd {
public:
    TempCwd() : cwd_(dir_.path()) {}
    TempCwd(const TempCwd&) = delete;
    TempCwd& operator=(const TempCwd&) = delete;

    const std::string& path() const { return dir_.path(); }
    // path() + "/" + name
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // Declared in this order: the folder is left before it is removed.
    testing_support::TempDir dir_;
    testing_support::CurrentDir cwd_;
};

}  // namespace test_support
