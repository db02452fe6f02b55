// File permissions that bind a test even when it runs as root, who otherwise
// passes over them (a read-only folder is writable for root): the
// capabilities that let a process pass over them are taken away.
#pragma once

namespace testing_support {

// While it lives, the calling thread is bound by file permissions: as root,
// those capabilities leave the thread's effective set, and come back at the
// end. binds() is false when they could not be taken away (a test then
// cannot make a folder read-only for itself, and says so).
class FilePermissionsBind {
public:
    FilePermissionsBind();
    ~FilePermissionsBind();
    FilePermissionsBind(const FilePermissionsBind&) = delete;
    FilePermissionsBind& operator=(const FilePermissionsBind&) = delete;
    bool binds() const { return binds_; }

private:
    bool binds_ = true;
    bool dropped_ = false;
    unsigned saved_effective_ = 0;
};

// A table of cases some of which need file permissions to bind: those run
// only where they can be made to (see FilePermissionsBind); the test says
// so when it left any out.
class PermissionCases {
public:
    PermissionCases() : bind_(FilePermissionsBind().binds()) {}
    // Whether a case runs here; one that needs permissions that cannot bind
    // is left out.
    bool runs(bool needs_permissions) {
        if (!needs_permissions || bind_) return true;
        left_out_ = true;
        return false;
    }
    bool left_out() const { return left_out_; }
    static constexpr const char* kLeftOut =
        "cases left out: as root, the capabilities that pass over file permissions cannot be taken away";

private:
    bool bind_;
    bool left_out_ = false;
};

// In a child about to start a program: takes those capabilities out of its
// bounding set, so that the program is bound by file permissions even when
// started as root. False when they could not be taken away.
bool bind_file_permissions_for_exec();

}  // namespace testing_support
