#pragma once
// A small file system of its own (tmpfs) for tests of writing onto a full disk or into a read-only
// folder. Mounting needs root; where it cannot be mounted, Mounted() is false and the test skips.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) {
        char pattern[] = "/tmp/qvdisk-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        path_ = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Path() const { return path_; }

    // Makes the whole file system read-only; even root cannot create a file in it then.
    bool MakeReadOnly() {
        return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string path_;
    bool mounted_ = false;
};
