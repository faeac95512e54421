#include "host/common/ending.h"

#include <signal.h>

#include <initializer_list>

#include "machine/host.h"

namespace vhost {

namespace {

void on_quit_signal(int) {
    machine::request_quit();
}

}  // namespace

// The machine keeps the mark, so that the system's writers (the printer
// port) and the host's (screenshots, the state report) make one.
void note_failed_output() {
    machine::note_output_failed();
}

bool output_failed() {
    return machine::output_failed();
}

int final_status(int status) {
    return status == kExitNormal && output_failed() ? kExitOutputFailed : status;
}

void install_signal_handlers() {
    struct sigaction quit {};
    quit.sa_handler = on_quit_signal;
    sigemptyset(&quit.sa_mask);
    // No SA_RESTART: a read that waits on a pipe or a device is interrupted,
    // so that the program comes back to a point where it can end.
    quit.sa_flags = 0;
    sigset_t mine;
    sigemptyset(&mine);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &quit, nullptr);
        sigaddset(&mine, sig);
    }
    // A parent may have blocked them; this program wants to hear them.
    sigprocmask(SIG_UNBLOCK, &mine, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace vhost
