#pragma once
// A pseudo-terminal standing in for a printer port that the test controls
// from the far end: it reads when and as much as it likes, stops the line
// so that the program's next write blocks, and hangs up by closing the
// master. (The printer of the whole-program tests reads everything at once.)

#include <chrono>
#include <cstddef>
#include <string>

namespace zolt::testing {

class PrinterLine {
public:
    PrinterLine();  // the slave raw, as a printer takes bytes
    ~PrinterLine();
    PrinterLine(const PrinterLine&) = delete;
    PrinterLine& operator=(const PrinterLine&) = delete;

    const std::string& device_path() const { return slave_path_; }

    // Reads at most `most` bytes, waiting up to `limit` for the first; the
    // bytes read (empty when none came or the line hung up).
    std::string read(std::size_t most, std::chrono::milliseconds limit);
    // Reads until at least `count` bytes came in all (`received()`), or the
    // limit passed; whether they came.
    bool read_until(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Reads everything until nothing more comes for `quiet`.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    const std::string& received() const { return received_; }

    // Output suspended as by a terminal's stop character: every later write
    // on the slave blocks, however much room the buffer has.
    void stop_output();
    // The far end goes away: the slave hangs up.
    void hang_up();

private:
    int master_ = -1;
    int slave_ = -1;  // kept open until the hang-up, for the stop
    std::string slave_path_;
    std::string received_;
};

}  // namespace zolt::testing
