#pragma once
// File permissions are checked as the unprivileged user while this lives, so
// that a read-only folder is read-only even when the tests run as root.
#include <sys/fsuid.h>
#include <unistd.h>

namespace testing_support {

class UnprivilegedFiles {
public:
    UnprivilegedFiles()
    {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            active_ = ::setfsuid(65534) == 65534;
        } else {
            active_ = true;
        }
    }
    ~UnprivilegedFiles()
    {
        if (::geteuid() == 0)
            ::setfsuid(0);
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace testing_support
