#include <signal.h>

#include "feedThread.h"

void feedThreadKeepsPipeSignal() {
    // A write to a broker that went away raises SIGPIPE in the writing
    // thread (TLS writes go without MSG_NOSIGNAL); blocked here, the write
    // fails with EPIPE and the link is told lost, where the signal's default
    // would end the whole tool.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}
