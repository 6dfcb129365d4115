/*
 * Keeps the process's count of outputs without their device: each flip of an output's lost flag
 * and each living UnopenedOutput moves it.
 */
#include "audio/output.h"

namespace kolvarin::audio {
namespace {

std::atomic<int> lostOutputs{0};

} // namespace

void Output::setLost(bool lost)
{
    // A repeated mark changes nothing, so the count moves once per flip.
    if (lost_.exchange(lost) == lost)
        return;
    lostOutputs += lost ? 1 : -1;
    if (lost && lostNotice_)
        lostNotice_();
}

bool anyOutputLost() { return lostOutputs.load() > 0; }

UnopenedOutput::UnopenedOutput() { ++lostOutputs; }
UnopenedOutput::~UnopenedOutput() { --lostOutputs; }

} // namespace kolvarin::audio
