/*
 * Gives a test changes to its surroundings that last for a scope: a folder, an environment
 * variable, the current folder. Each constructor makes the change and keeps what its destructor
 * needs to undo it. A TempDir should outlive a CurrentDir set to it, so that the folder is left
 * before it is removed.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vt_test_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restore write permission first: a test may have made a folder read-only.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

void TempDir::write(const std::string& name, const std::vector<u8>& bytes) const {
    write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Tells a variable that was set but empty from one that was absent.
        had_ = true;
        previous_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        ::setenv(name_.c_str(), previous_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

CurrentDir::CurrentDir(const std::string& dir) {
    char buf[4096];
    // If this fails, previous_ stays empty and the destructor does not change folder.
    if (::getcwd(buf, sizeof buf)) previous_ = buf;
    if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

CurrentDir::~CurrentDir() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::perror("chdir back");
}

}  // namespace testing_support
