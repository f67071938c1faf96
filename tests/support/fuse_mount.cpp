/*
 * Implements a small in-memory FUSE file system served by a forked child. The constructor opens
 * the device, mounts and forks; the child then loops in serve, reading one request at a time and
 * passing it to answer, which replies under the request's unique number. The files live in the
 * Daemon object, of which the child has its own copy after the fork, so the parent steers the
 * child with signals and watches it with waitpid. The destructor ends the child before it detaches
 * the mount.
 */
#include "support/fuse_mount.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

constexpr std::uint64_t root_node = FUSE_ROOT_ID;

// The name stays null-terminated because create refuses 64 characters or more. The size may exceed
// what is stored: after a write of 1000 bytes at offset 0, size is 1000 and `bytes` holds the
// first 256.
struct Node {
    std::array<char, 64> name{};
    std::uint64_t size = 0;
    std::array<char, 256> bytes{};  // the first of them
};

// The daemon's whole state: made before the fork, so that the child needs no
// allocation (the test's other threads may hold the allocator's locks).
struct Daemon {
    int device = -1;
    FuseMount::Stall stall;
    std::array<Node, 16> nodes{};  // node id = index + 2
    std::size_t node_count = 0;
    // Has to hold the headers plus the largest write announced in FUSE_INIT (64 KiB), as the
    // kernel refuses to deliver requests into a buffer that is too small.
    std::array<char, 1 << 20> request{};
    std::array<char, 1 << 16> reply{};
};

// The node must be the root or an id already given to a file, since node - 2 is used as an index
// without a check.
fuse_attr attributes_of(const Daemon& daemon, std::uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.nlink = 1;
    attr.blksize = 4096;
    if (node == root_node) {
        attr.mode = S_IFDIR | 0777;
        attr.nlink = 2;
    } else {
        attr.mode = S_IFREG | 0666;
        attr.size = daemon.nodes[node - 2].size;
    }
    return attr;
}

// The node of a name in the root, or 0.
std::uint64_t find(const Daemon& daemon, std::string_view name) {
    for (std::size_t i = 0; i < daemon.node_count; ++i)
        if (name == daemon.nodes[i].name.data()) return i + 2;
    return 0;
}

// Header and body go out in one write, because the kernel takes a write as one complete reply.
// `error` is a positive errno or 0 for success, and the protocol wants it negated: ENOENT (2) is
// sent as -2.
void send(Daemon& daemon, const fuse_in_header& in, int error, const void* body, std::size_t size) {
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + size);
    out.error = -error;
    out.unique = in.unique;
    std::memcpy(daemon.reply.data(), &out, sizeof out);
    if (size > 0) std::memcpy(daemon.reply.data() + sizeof out, body, size);
    [[maybe_unused]] const ssize_t n = ::write(daemon.device, daemon.reply.data(), out.len);
}

template <typename Body>
void send(Daemon& daemon, const fuse_in_header& in, const Body& body) {
    send(daemon, in, 0, &body, sizeof body);
}

void fail(Daemon& daemon, const fuse_in_header& in, int error) { send(daemon, in, error, nullptr, 0); }

// The validity times stay zero, so the kernel asks again instead of relying on a remembered name
// or size.
fuse_entry_out entry_of(const Daemon& daemon, std::uint64_t node) {
    fuse_entry_out entry{};
    entry.nodeid = node;
    entry.attr = attributes_of(daemon, node);
    return entry;
}

// "." and ".." and every file, from entry `offset` on.
void list_root(Daemon& daemon, const fuse_in_header& in, const fuse_read_in& read) {
    std::array<char, 4096> listing{};
    std::size_t used = 0;
    const std::size_t entries = 2 + daemon.node_count;
    // The offset is the `off` value of the last entry the reader took, and that is the index of
    // the next one: after "." (off 1) the listing resumes at "..". An offset past the last entry
    // gives an empty reply, which means the end of the directory.
    for (std::size_t index = read.offset; index < entries; ++index) {
        const char* name = index == 0 ? "." : index == 1 ? ".." : daemon.nodes[index - 2].name.data();
        const std::size_t length = std::strlen(name);
        // Records are padded to a multiple of 8 bytes: the fixed part is 24, so a name of 5
        // characters takes 29, rounded up to 32.
        const std::size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + length);
        // An entry that does not fit whole is left for the next request.
        if (used + size > read.size || used + size > listing.size()) break;
        fuse_dirent entry{};
        // A file at listing index i sits in slot i - 2 and has node id (i - 2) + 2, so the index
        // is already its id.
        entry.ino = index < 2 ? root_node : index;
        entry.off = index + 1;
        entry.namelen = static_cast<std::uint32_t>(length);
        entry.type = index < 2 ? DT_DIR : DT_REG;
        // The name follows the fixed part without a terminator; the padding after it is zero from
        // the array's initialisation.
        std::memcpy(listing.data() + used, &entry, FUSE_NAME_OFFSET);
        std::memcpy(listing.data() + used + FUSE_NAME_OFFSET, name, length);
        used += size;
    }
    send(daemon, in, 0, listing.data(), used);
}

void create(Daemon& daemon, const fuse_in_header& in, const char* name) {
    if (find(daemon, name) != 0) return fail(daemon, in, EEXIST);
    if (daemon.node_count == daemon.nodes.size() || std::strlen(name) >= Node{}.name.size())
        return fail(daemon, in, ENOSPC);
    std::strcpy(daemon.nodes[daemon.node_count].name.data(), name);
    ++daemon.node_count;
    // A create is answered by two structures back to back, first the entry and then the open
    // result. The new file's id is the raised count plus 1, so the first file gets 2.
    struct {
        fuse_entry_out entry;
        fuse_open_out open;
    } created{entry_of(daemon, daemon.node_count + 1), {}};
    // Its attributes are kept, so that only a write asks the daemon again.
    created.entry.attr_valid = 3600;
    send(daemon, in, created);
    if (daemon.stall == FuseMount::Stall::AfterCreatingAFile) raise(SIGSTOP);
}

void answer(Daemon& daemon, const fuse_in_header& in, const char* body) {
    switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_out init{};
            init.major = FUSE_KERNEL_VERSION;
            init.minor = FUSE_KERNEL_MINOR_VERSION;
            init.max_write = 1 << 16;
            init.max_readahead = 1 << 16;
            return send(daemon, in, init);
        }
        case FUSE_LOOKUP: {
            // The tree is flat, so a lookup below anything but the root finds nothing.
            const std::uint64_t node = in.nodeid == root_node ? find(daemon, body) : 0;
            if (node == 0) return fail(daemon, in, ENOENT);
            return send(daemon, in, entry_of(daemon, node));
        }
        case FUSE_GETATTR:
        case FUSE_SETATTR: {
            fuse_attr_out attr{};
            if (in.opcode == FUSE_SETATTR) {
                fuse_setattr_in change{};
                std::memcpy(&change, body, sizeof change);
                // A new size is the one change that is stored; others, such as mode or times, are
                // answered with the attributes as they stand.
                if ((change.valid & FATTR_SIZE) != 0 && in.nodeid != root_node)
                    daemon.nodes[in.nodeid - 2].size = change.size;
            }
            attr.attr = attributes_of(daemon, in.nodeid);
            return send(daemon, in, attr);
        }
        case FUSE_OPENDIR: return send(daemon, in, fuse_open_out{});
        case FUSE_OPEN: {
            fuse_open_out open{};
            open.open_flags = FOPEN_DIRECT_IO;  // no page cache: every read reaches the daemon
            return send(daemon, in, open);
        }
        case FUSE_READ: {
            fuse_read_in read{};
            std::memcpy(&read, body, sizeof read);
            const Node& node = daemon.nodes[in.nodeid - 2];
            // Reads are limited to the stored bytes. For a file of 1000 bytes, 4096 bytes asked
            // for at offset 200 give 56; at offset 300 `from` becomes 256 and the empty reply
            // reads as the end of the file.
            const std::uint64_t kept = std::min<std::uint64_t>(node.size, node.bytes.size());
            const std::uint64_t from = std::min<std::uint64_t>(read.offset, kept);
            send(daemon, in, 0, node.bytes.data() + from, std::min<std::uint64_t>(read.size, kept - from));
            if (daemon.stall == FuseMount::Stall::AfterTheFirstRead) raise(SIGSTOP);
            return;
        }
        case FUSE_READDIR: {
            fuse_read_in read{};
            std::memcpy(&read, body, sizeof read);
            return list_root(daemon, in, read);
        }
        case FUSE_CREATE: return create(daemon, in, body + sizeof(fuse_create_in));
        case FUSE_WRITE: {
            fuse_write_in write{};
            std::memcpy(&write, body, sizeof write);
            Node& node = daemon.nodes[in.nodeid - 2];
            // The size grows to the end of the write even where the bytes are dropped: 100 bytes
            // at offset 1000 make it at least 1100. The full count is reported back, so the writer
            // sees success.
            node.size = std::max<std::uint64_t>(node.size, write.offset + write.size);
            const char* data = body + sizeof write;
            for (std::uint64_t i = 0; i < write.size && write.offset + i < node.bytes.size(); ++i)
                node.bytes[write.offset + i] = data[i];
            fuse_write_out written{};
            written.size = write.size;
            return send(daemon, in, written);
        }
        // Reports 4 GiB free (1 << 20 blocks of 4096 bytes), so that a program checking for space
        // finds some.
        case FUSE_STATFS: {
            fuse_statfs_out statfs{};
            statfs.st.bsize = 4096;
            statfs.st.frsize = 4096;
            statfs.st.blocks = 1 << 20;
            statfs.st.bfree = 1 << 20;
            statfs.st.bavail = 1 << 20;
            statfs.st.namelen = 255;
            return send(daemon, in, statfs);
        }
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FSYNC:
        // Error 0 makes this a plain success reply without a body.
        case FUSE_FSYNCDIR: return fail(daemon, in, 0);
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: return;  // no answer is awaited
        default: return fail(daemon, in, ENOSYS);
    }
}

// A read delivers one whole request. The loop ends through _exit, so the child does not run the
// test process's exit handlers.
[[noreturn]] void serve(Daemon& daemon) {
    for (;;) {
        const ssize_t n = ::read(daemon.device, daemon.request.data(), daemon.request.size());
        if (n < 0 && (errno == EINTR || errno == ENOENT)) continue;      // ENOENT: a request given up meanwhile
        if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) _exit(0);  // unmounted
        fuse_in_header in{};
        std::memcpy(&in, daemon.request.data(), sizeof in);
        answer(daemon, in, daemon.request.data() + sizeof in);
    }
}

}  // namespace

FuseMount::FuseMount(const std::filesystem::path& mount_point, Stall stall) : mount_point_(mount_point) {
    auto daemon = std::make_unique<Daemon>();
    daemon->stall = stall;
    daemon->device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (daemon->device < 0) {
        unavailable_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
        return;
    }
    // The mount names the open descriptor by number, so the device must be opened first. rootmode
    // is octal, and 40000 marks a directory.
    const std::string options = "fd=" + std::to_string(daemon->device) +
                                ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                                ",group_id=" + std::to_string(getgid());
    if (::mount("zolt-test", mount_point.c_str(), "fuse.zolt-test", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        unavailable_ = std::string("a FUSE file system cannot be mounted here: ") + std::strerror(errno);
        ::close(daemon->device);
        return;
    }
    // Set before the fork, so that the destructor unmounts even when the fork fails.
    mounted_ = true;
    daemon_ = fork();
    if (daemon_ == 0) serve(*daemon);
    ::close(daemon->device);  // the daemon's copy is the connection's only one
    if (daemon_ < 0) unavailable_ = std::string("fork: ") + std::strerror(errno);
}

FuseMount::~FuseMount() {
    release();
    // Detaching works even while a file on the mount is still open.
    if (mounted_) umount2(mount_point_.c_str(), MNT_DETACH);
}

// SIGKILL also ends a stopped process. With the child gone, the last descriptor of the connection
// is closed and waiting requests fail. Setting daemon_ to -1 makes a second call, such as the
// destructor's, do nothing.
void FuseMount::release() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGKILL);
    waitpid(daemon_, nullptr, 0);
    daemon_ = -1;
}

bool FuseMount::stop() { return daemon_ > 0 && kill(daemon_, SIGSTOP) == 0 && wait_until_stopped(); }

bool FuseMount::wait_until_stopped() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WUNTRACED reports a stop as well as an end, and WNOHANG returns 0 while nothing has
        // changed, which keeps the deadline in force. A stop is reported once, so a successful
        // call uses it up.
        const pid_t changed = waitpid(daemon_, &status, WUNTRACED | WNOHANG);
        if (changed == daemon_ && WIFSTOPPED(status)) return true;
        if (changed == daemon_) return false;  // it ended
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace zolt::testing
