// A temporary folder for a test, removed with everything in it at the end.
// CurrentDir makes a folder the current one for a scope; ScopedEnv sets an
// environment variable for a scope.
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file below the folder (its folders must exist).
    void write(const std::string& name, const std::string& bytes) const;
    void write(const std::string& name, const std::vector<u8>& bytes) const;
    // The file's bytes ("" when missing).
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// Sets an environment variable for a scope, restoring it (or its absence).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, previous_;
    bool had_ = false;
};

class CurrentDir {
public:
    explicit CurrentDir(const std::string& dir);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::string previous_;
};

}  // namespace testing_support
