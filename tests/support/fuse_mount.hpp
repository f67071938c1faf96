#pragma once
// A file system that can stop answering, as a dead NFS or sshfs server does:
// a FUSE mount whose daemon is a child process of the test, speaking the
// kernel's protocol on /dev/fuse itself (no FUSE library needed). It serves
// an empty root directory in which files can be created, written and read
// (a file keeps its first 256 bytes; every read asks the daemon). Stopped
// with SIGSTOP, it leaves every process that touches the mount waiting in
// the kernel, where only a signal that ends the process by its default
// action gets it out.

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace zolt::testing {

class FuseMount {
  public:
    // A request the daemon has read it must answer: the kernel waits for
    // that answer even in a process that has been killed. So a stalled
    // daemon stops while it waits for its next request.
    enum class Stall {
        WhenTold,            // answers until stop()
        AfterCreatingAFile,  // stops itself once it has answered a file's creation
        AfterTheFirstRead,   // stops itself once it has answered a read
    };
    // Mounts on `mount_point`, an empty directory.
    FuseMount(const std::filesystem::path& mount_point, Stall stall);
    // Releases the mount and unmounts it.
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Why the mount could not be made (no /dev/fuse, no privilege to mount);
    // nullopt once it is mounted and answering.
    const std::optional<std::string>& unavailable() const { return unavailable_; }

    // Stops the daemon and waits until it is stopped.
    bool stop();
    // Whether the daemon has stopped (by stop(), or by itself), waiting up to
    // 20 seconds for it.
    bool wait_until_stopped();
    // Kills the daemon, which fails whatever still waits on the mount: a
    // process that ends with a file open there cannot finish its end before
    // (closing the file waits for the daemon's answer, whatever signal came).
    void release();

  private:
    std::filesystem::path mount_point_;
    std::optional<std::string> unavailable_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
};

}  // namespace zolt::testing
