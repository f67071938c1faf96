/*
 * Opens a port either as a device file, written directly one byte at a time, or as a spooler job
 * fed through a pipe, and hands out the descriptor as the handle in both cases. Later calls bring
 * only that handle, so write and close first look it up among the open jobs and take one not found
 * there for a device. Close then waits for the job's end, or gives the device its earlier mode
 * back.
 */
#include "platform/linux/printing/printers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/errno_map.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/waiting_write.hpp"

namespace zolt::platform {

namespace {

// The first path of the port that is a character device opening for
// writing; -1 when there is none.
int open_device(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        // A regular file at the path opens for writing too; it fails this test, is closed, and the
        // next path is tried.
        if (fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) return fd;
        ::close(fd);
    }
    return -1;
}

// One byte, one write.
ErrorCode write_device_byte(int handle, std::uint8_t byte) {
    const char bytes[1] = {static_cast<char>(byte)};
    const WriteOutcome sent = write_waiting(handle, {bytes, 1}, Blocking::InWrite);
    // Tested first, so a byte the device took counts as written whatever else the outcome reports.
    if (sent.written == 1) return error::none;
    if (sent.interrupted) throw_if_ending();  // told to end while the printer was not ready
    if (sent.dropped) return error::device_timeout;
    if (sent.error != 0) return printer_error(sent.error);
    return error::device_unavailable;  // a write that takes nothing, without a report from the device
}

SpoolerJob* find_job(std::vector<SpoolerJob>& jobs, int handle) {
    for (SpoolerJob& job : jobs) {
        if (job.input == handle) return &job;
    }
    return nullptr;
}

}  // namespace

PrinterDevices default_printer_devices() {
    PrinterDevices devices;
    for (std::size_t n = 0; n < devices.paths.size(); ++n)
        devices.paths[n] = {"/dev/lp" + std::to_string(n), "/dev/usb/lp" + std::to_string(n)};
    devices.spooler = true;
    return devices;
}

LinuxPrinterPorts::LinuxPrinterPorts(PrinterDevices paths) : devices(std::move(paths)) {}

OpenedPrinter LinuxPrinterPorts::open(int port) {
    if (port < 1 || port > static_cast<int>(devices.paths.size())) return {-1, false, error::device_unavailable};
    if (const int fd = open_device(devices.paths[static_cast<std::size_t>(port - 1)]); fd >= 0) {
        raw_devices.make_raw(fd);
        return {fd, false, error::none};
    }
    if (!devices.spooler) return {-1, false, error::device_unavailable};
    SpoolerJob job;
    if (const ErrorCode code = start_spooler_job(port, devices.spooler_answer_limit_ms, job); code != error::none)
        return {-1, false, code};
    jobs.push_back(job);
    return {job.input, true, error::none};
}

ErrorCode LinuxPrinterPorts::write(int handle, std::string_view bytes) {
    if (SpoolerJob* job = find_job(jobs, handle)) return write_spooler_job(*job, bytes);
    for (char byte : bytes) {
        // The first failure ends the write, and earlier bytes stay sent: if the second of three
        // fails, the first is out and the third is never tried.
        if (const ErrorCode code = write_device_byte(handle, static_cast<std::uint8_t>(byte)); code != error::none) {
            return code;
        }
    }
    return error::none;
}

ErrorCode LinuxPrinterPorts::close(int handle) {
    if (SpoolerJob* found = find_job(jobs, handle)) {
        SpoolerJob job = *found;  // no longer open, however its end goes
        // Erased before the wait, which can throw: finishing closes the descriptor, and a later
        // open may get the same number, which a stale entry would claim as a job.
        std::erase_if(jobs, [handle](const SpoolerJob& open) { return open.input == handle; });
        return finish_spooler_job(job);
    }
    raw_devices.restore(handle);
    ::close(handle);
    return error::none;
}

}  // namespace zolt::platform
