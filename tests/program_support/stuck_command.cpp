// Stands in for lp or lpstat in the spooler tests, found by that name on
// PATH, and never ends by itself: a spooler command that gives no answer.
// It shrinks the pipe on its standard input to one page, so that a year
// does not fit (where nothing larger is in it yet), does what ZOLT_STUCK_HOW
// says, a list of these words:
//   close-output  closes its standard output (else it keeps it open, silent)
//   read-input    reads its standard input to the end first
//   deaf          ignores SIGTERM
//   helper        starts a child of its own, which stays too, in its session
// then writes its process id to DIR/NAME.pid (NAME: the name it was started
// by) and waits for good. DIR is ZOLT_STUCK_DIR. Should a test leave it
// behind, it ends after five minutes. With the word `real` it does none of
// that, but writes its process id and becomes the real command
// (ZOLT_REAL_COMMAND) with the same arguments in the same process, for a
// test that stalls the scheduler to know that command's session.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool told(const std::string& how, const std::string& word) {
    return ("," + how + ",").find("," + word + ",") != std::string::npos;
}

// Written whole under another name first, so that a reader never sees half.
void write_pid(const std::string& file_name) {
    if (FILE* file = std::fopen((file_name + ".new").c_str(), "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(getpid()));
        std::fclose(file);
        std::rename((file_name + ".new").c_str(), file_name.c_str());
    }
}

void read_to_end() {
    char block[4096];
    while (read(0, block, sizeof block) > 0) {
    }
}

}  // namespace

int main(int, char** argv) {
    const char* directory = std::getenv("ZOLT_STUCK_DIR");
    const char* how_text = std::getenv("ZOLT_STUCK_HOW");
    if (directory == nullptr) return 2;
    const std::string how = how_text != nullptr ? how_text : "";
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);

    const std::string pid_file = std::string(directory) + "/" + name + ".pid";
    if (told(how, "real")) {
        write_pid(pid_file);
        const char* real = std::getenv("ZOLT_REAL_COMMAND");
        if (real == nullptr) return 2;
        argv[0] = const_cast<char*>(real);
        execv(real, argv);
        return 127;
    }

    alarm(300);
    fcntl(0, F_SETPIPE_SZ, 4096);
    if (told(how, "deaf")) std::signal(SIGTERM, SIG_IGN);
    if (told(how, "helper") && fork() == 0) {
        alarm(300);
        for (;;) pause();
    }
    if (told(how, "close-output")) close(1);
    if (told(how, "read-input")) read_to_end();
    write_pid(pid_file);  // last, so that a test that sees it knows all of the above is done
    for (;;) pause();
}
