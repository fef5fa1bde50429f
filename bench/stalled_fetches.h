// Frames while fetches hang on a server that does not answer, beside frames
// with none in flight: the game's thread must never wait for the network.
#pragma once

#include <cstdint>
#include <vector>

struct PassTimes {
    std::vector<double> microseconds;
    double Quantile(double q) const;
    double Max() const;
};

// Frame: RunFrame as the host sees it, the stand-in's hand-over to the
// script's thread and back included. Pass: from the script's resumption to
// its scriptWait, on its own thread, natives included; what the game's
// main thread would spend, where the script runs on a fiber of it.
struct StalledFigures {
    PassTimes noneFrame, stalledFrame, nonePass, stalledPass;
    // Passes in which the script's thread gave up the processor of its own
    // accord (waited for something), as opposed to being preempted.
    uint64_t noneBlocked = 0, stalledBlocked = 0;
    int held = 0;  // fetches held open in the stalled rounds
    bool realTime = false;
};

// Idle passes in real time, one every 5 ms, in rounds: frames with no fetch
// in flight, then as many fetches as the plug-in keeps alive at once started
// and held unanswered by a local service, frames again, then the fetches
// let go. Ends the program with a message when the fetches do not behave.
StalledFigures StalledFetchFrames(int rounds, int framesPerRound);

void PrintStalled(const StalledFigures& figures);
