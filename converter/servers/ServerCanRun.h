#pragma once
// Whether a Firebird server can take a port it is to serve, proved before a
// server that serves there now is stopped for it: nothing forbidding it is
// no proof, a server that started and answered is. What makes a server fail
// at its start (a program gone or that may not be run, a firebird.conf that
// cannot be rewritten for its new port, its port taken by another program,
// a program that dies at once) shows here, while the server it is to
// replace still serves.
#include <chrono>
#include <string>

class TFirebirdItem;

namespace servercanrun {

struct Proof {
    // How long the server may take to answer once its service runs.
    std::chrono::milliseconds answerWithin{std::chrono::seconds(15)};
    // Seconds a start may wait for the running state.
    int startPollSeconds = 10;
};

// What keeps the server from starting at all, told without starting it: its
// program is gone or may not be run, its firebird.conf cannot be rewritten.
// Empty when nothing does.
std::string Obstacle(const TFirebirdItem& server);

// Why the server cannot run, in the program's words (one or more sentences,
// outside names on one line); empty when it has shown that it can: its
// program may be run, its firebird.conf rewritten, and on its own port it
// runs (started when it did not) and its service manager answers the
// administrator's login. A server that had to be started for the proof and
// fails it is stopped again; one that passes keeps running.
std::string Prove(TFirebirdItem& server, const Proof& proof = {});

} // namespace servercanrun
