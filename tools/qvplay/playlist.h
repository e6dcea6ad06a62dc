#pragma once
// qvplay's playing: a play list through the chosen sink by the play thread, printing each
// message with --dump. Shared by phrase and song files.
#include <optional>
#include <string>

#include "play/Ttrdplayphrase.h"

// Plays what build makes (on the play thread) from startTick through `out` (a sink choice; none:
// $QUINTAVARD_MIDI_OUT, else synth). With dump, prints each message as "TICK MS BYTES" (MS since
// the clock started, "-" before). A stop signal stops play with all notes off at any stage: the
// build is told to give up, the set-up block ends between two messages.
// Answers the exit code: 0; 1 when the sink cannot open, play failed or the output was lost (a
// WAV file or standard output that could not be written), said once; 128 + the signal's number
// when a signal stopped play.
int PlayList(const TTrdPlayPhrase::TBuild& build, int startTick, const std::optional<std::string>& out, bool dump);
