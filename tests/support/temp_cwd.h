// A fresh temporary folder made the current folder for the lifetime of the
// object (the previous current folder is restored afterwards).
#pragma once
#include <string>

namespace test_support {

class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    TempCwd(const TempCwd&) = delete;
    TempCwd& operator=(const TempCwd&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

}  // namespace test_support
