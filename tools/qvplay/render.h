#pragma once
// qvplay --render: a phrase's test play or a song's play rendered offline into a WAV or FLAC file.
#include <functional>
#include <optional>
#include <string>

struct TPlayList;

struct TRenderArgs {
    std::string out;                 // .wav or .flac
    std::optional<std::string> rate;  // --rate as given
    std::optional<std::string> bits;  // --bits as given
};

// Why the arguments cannot be rendered (an unknown extension, rate or bit depth); empty when they can.
std::string RenderArgsError(const TRenderArgs& args);

// Renders what build makes from startTick into args.out; a progress line on standard error when
// it is a terminal. A stop signal cancels the render (no file is left). Answers the exit code: 0; 1
// when building or writing failed (said once on standard error); 128 + the signal's number when a
// stop signal cancelled it.
int RenderToFile(const std::function<TPlayList()>& build, int startTick, const TRenderArgs& args);

// Renders the session's song as it plays from startTick (muted tracks left out unless
// allTracks); the exit code as above.
class TSongSession;
int RenderSong(const TSongSession& session, int startTick, bool allTracks, const TRenderArgs& args);
