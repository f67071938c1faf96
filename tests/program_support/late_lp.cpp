// Stands in front of the real lp for the spooler tests, found as "lp" on
// PATH: it writes its arguments to DIR/arguments, shrinks the pipe on its
// standard input to one page (so that a year does not fit and the program
// waits in the middle of the job), says it has started by writing its
// process id to DIR/started, waits until the test creates DIR/go, and then
// becomes the real lp (ZOLT_REAL_LP) with the same arguments, in the same
// process. DIR is ZOLT_LATE_LP_DIR.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* directory = std::getenv("ZOLT_LATE_LP_DIR");
    const char* real_lp = std::getenv("ZOLT_REAL_LP");
    if (directory == nullptr || real_lp == nullptr) return 2;
    const std::string dir = directory;

    if (FILE* arguments = std::fopen((dir + "/arguments").c_str(), "w")) {
        for (int i = 1; i < argc; ++i) std::fprintf(arguments, "%s%s", i > 1 ? " " : "", argv[i]);
        std::fclose(arguments);
    }
    fcntl(0, F_SETPIPE_SZ, 4096);
    if (FILE* started = std::fopen((dir + "/started.new").c_str(), "w")) {
        std::fprintf(started, "%d\n", static_cast<int>(getpid()));
        std::fclose(started);
        std::rename((dir + "/started.new").c_str(), (dir + "/started").c_str());
    }
    while (access((dir + "/go").c_str(), F_OK) != 0) poll(nullptr, 0, 5);

    argv[0] = const_cast<char*>(real_lp);
    execv(real_lp, argv);
    return 127;
}
