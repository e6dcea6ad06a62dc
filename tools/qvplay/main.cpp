// qvplay: plays a phrase file as test play does, prints what test play would send, or writes the
// phrase back as the program writes phrase files. The headless front end of qvcore.
#include <signal.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tqverr.h"
#include "platform/Tmidisink.h"
#include "platform/Tnotice.h"
#include "play/Tmidiout.h"
#include "play/Tplayeventtrack.h"
#include "play/Tsynthes.h"
#include "play/Ttrdplayphrase.h"
#include "exchange/Tmusicxmlimport.h"
#include "exchange/Tsmfimport.h"
#include "session/Tsongsession.h"
#include "song/Tsong.h"
#include "accompany.h"
#include "musicxml.h"
#include "chords.h"
#include "playlist.h"
#include "render.h"
#include "smf.h"
#include "song.h"
#include "songplay.h"
#include "stop.h"

namespace {

// The usage text goes to standard output for -h and --help, and to standard error after the reason
// for any usage error.
const char* const kUsage =
    "usage: qvplay FILE [--from TICK] [--out SINK] [--dump]\n"
    "       qvplay FILE --events [--from TICK]\n"
    "       qvplay FILE --export OUT\n"
    "       qvplay FILE --smf OUT\n"
    "       qvplay SONG --summary\n"
    "       qvplay SONG --musicxml OUT\n"
    "       qvplay FILE --render OUT.wav|OUT.flac [--rate 44100|48000] [--bits 16|24|float] [--from TICK]\n"
    "       qvplay SONG --accompany STYLE [--sections \"1:intro 3:A 11:B 19:ending\"] ...\n"
    "       qvplay --styles\n"
    "       qvplay FILE.mid --save-style OUT.QVStyle [--style-measures 4] [--style-chords \"C Am F G7\"]\n"
    "       qvplay FILE.mid [--harmony|--no-harmony] [--chords beat|half|measure]\n"
    "                       [--degrees TRACK,... [--degree-mode chord|scale]] ...\n"
    "       qvplay FILE.musicxml|FILE.mxl [--degrees TRACK,... [--degree-mode chord|scale]] ...\n"
    "       qvplay FILE.mid|SONG [--set-chords \"1:Am7 2:D7 ...\"] [--harmonize [--vocabulary simple|jazz]] ...\n"
    "\n"
    "  FILE          a phrase file (.QVPhrase, .QVRhythm, .QVSequence), a song file (.QVSong),\n"
    "                a MIDI file (.mid) or a MusicXML score (.musicxml, .xml, compressed .mxl)\n"
    "  --from TICK   start at this tick (default 0)\n"
    "  --out SINK    synth, wav:PATH, alsa, alsa:CLIENT:PORT or none\n"
    "                (default: $QUINTAVARD_MIDI_OUT, else synth)\n"
    "  --dump        while playing, print each message: tick, ms since the clock started, bytes\n"
    "  --events      print what test play would send, without sound and without waiting\n"
    "  --export OUT  write the phrase or song as the program writes its files\n"
    "  --smf OUT     write what plays from the start as a Standard MIDI File\n"
    "  --summary     say what a song file holds\n"
    "  --musicxml OUT  write the song as a MusicXML score\n"
    "  --render OUT  render what plays offline into a WAV or FLAC file (default 44100, 16 bits)\n"
    "  --harmony, --no-harmony   read (default) or leave the scale and chord rows of a MIDI file\n"
    "  --chords RES  a chord per beat (default), half measure or measure\n"
    "  --degrees TRACK,...  turn these sequencer tracks of a MIDI file or score (0 = the first) into\n"
    "                phrases in chord tones (default) or scale tones, as the import dialog does\n"
    "  --degree-mode chord|scale\n"
    "  --accompany STYLE  generate the style (a .QVStyle file or a name --styles lists) over the\n"
    "                song's chords before anything else; sections from --sections, else the text row\n"
    "  --styles      list the style library\n"
    "  --save-style OUT  make a style of the MIDI file's first measures (default 4) and write it;\n"
    "                --style-chords gives the file's chords, one a measure, instead of reading them\n"
    "  --set-chords TEXT  place chord symbols: MEASURE:CHORD or MEASURE.BEAT:CHORD, from 1\n"
    "  --harmonize   replace the chord row with a progression suggested for the notes (at --chords)\n"
    "  --vocabulary simple|jazz  the suggestion's chords: triads and 7 (default), or with sevenths\n"
    "  --all-tracks  play, print or render muted tracks too (and not only the soloed ones)\n";

// Each optional stays empty when its option is not given, so the checks after the argument loop
// can tell an absent option from one that was given. The rate and bits values are held apart until
// the loop ends, then copied into render.
struct Options {
    std::string file;
    int from = 0;
    std::optional<std::string> out;
    bool dump = false;
    bool events = false;
    std::optional<std::string> exportPath;
    std::optional<std::string> smfPath;
    bool summary = false;
    std::optional<std::string> musicXmlPath;
    std::optional<TRenderArgs> render;
    std::optional<std::string> rate, bits;
    bool harmony = true;
    std::optional<TChordResolution> chords;
    std::optional<std::string> degrees;
    std::optional<std::string> degreeMode;
    bool allTracks = false;
    std::optional<std::string> accompany, sections, saveStyle, styleChords;
    int styleMeasures = 4;
    bool styles = false;
    std::optional<std::string> setChords;
    bool harmonize = false;
    std::optional<TChordVocabulary> vocabulary;
};

// Usage errors answer 2 through usageError, and failed work answers 1.
enum ExitCode { kOk = 0, kFailed = 1, kBadUsage = 2 };

// Standard output that could not be written (a full disk, /dev/full): said once, exit 1.
bool outputFailed(const char* what) {
    // Flushing first makes a failed buffered write show up now. When errno holds no code, for
    // example because the error flag was set by an earlier write, EIO is named instead of a
    // meaningless "Success".
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
    std::fprintf(stderr, "qvplay: cannot write %s to standard output: %s\n", what, std::strerror(errno ? errno : EIO));
    return true;
}


// Answers kBadUsage so that each caller can write return usageError(...) in one line.
int usageError(const std::string& why) {
    std::fprintf(stderr, "qvplay: %s\n%s", why.c_str(), kUsage);
    return kBadUsage;
}

// Accepts only a whole decimal string from 0 to 0x7FFFFFFF: "300" gives 300, while "", "12x", "-1"
// and a value strtol flags with ERANGE all fail. errno is reset first so that only this call's
// range error counts.
bool parseTick(const char* text, int* tick) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 0x7FFFFFFF) return false;
    *tick = static_cast<int>(v);
    return true;
}

// Returns kOk and fills options, or the exit code after printing why.
int parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the option's value so the value is not read again as the file name. It
        // answers null at the end of argv, and each option turns that null into its own usage
        // error.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            // Help exits at once, so arguments after -h are never checked.
            std::exit(kOk);
        } else if (arg == "--from") {
            const char* v = value();
            if (!v || !parseTick(v, &o->from)) return usageError("--from needs a tick of 0 or more");
        } else if (arg == "--out") {
            const char* v = value();
            if (!v) return usageError("--out needs a sink");
            o->out = v;
        } else if (arg == "--dump") {
            o->dump = true;
        } else if (arg == "--events") {
            o->events = true;
        } else if (arg == "--export") {
            const char* v = value();
            if (!v) return usageError("--export needs a file name");
            o->exportPath = v;
        } else if (arg == "--smf") {
            const char* v = value();
            if (!v) return usageError("--smf needs a file name");
            o->smfPath = v;
        } else if (arg == "--musicxml") {
            const char* v = value();
            if (!v) return usageError("--musicxml needs a file name");
            o->musicXmlPath = v;
        } else if (arg == "--render" || arg == "--rate" || arg == "--bits") {
            const char* v = value();
            if (!v) return usageError(arg + " needs a value");
            // --render takes the output path with rate and bits empty; they are filled in after
            // the loop, so --rate and --bits may come before or after --render. A later --render
            // replaces an earlier one.
            if (arg == "--render") o->render = TRenderArgs{v, {}, {}};
            else (arg == "--rate" ? o->rate : o->bits) = v;
        } else if (arg == "--summary") {
            o->summary = true;
        } else if (arg == "--harmony" || arg == "--no-harmony") {
            o->harmony = arg == "--harmony";
        } else if (arg == "--chords") {
            const char* v = value();
            // The assignment keeps what ChordResolutionOf answers; an empty optional, meaning an
            // unknown name, is a usage error.
            if (!v || !(o->chords = ChordResolutionOf(v))) return usageError("--chords needs beat, half or measure");
        } else if (arg == "--degrees" || arg == "--degree-mode") {
            const char* v = value();
            if (!v) return usageError(arg + " needs a value");
            (arg == "--degrees" ? o->degrees : o->degreeMode) = v;
        } else if (arg == "--accompany" || arg == "--sections") {
            const char* v = value();
            if (!v) return usageError(arg + " needs a value");
            (arg == "--accompany" ? o->accompany : o->sections) = v;
        } else if (arg == "--save-style") {
            const char* v = value();
            if (!v) return usageError("--save-style needs a file name");
            o->saveStyle = v;
        } else if (arg == "--style-measures") {
            const char* v = value();
            // parseTick does the parsing here, then the count is limited to 1 to 16, so "0" and
            // "17" are rejected.
            if (!v || !parseTick(v, &o->styleMeasures) || o->styleMeasures < 1 || o->styleMeasures > 16)
                return usageError("--style-measures needs 1 to 16");
        } else if (arg == "--style-chords") {
            const char* v = value();
            if (!v) return usageError("--style-chords needs chord names");
            o->styleChords = v;
        } else if (arg == "--styles") {
            o->styles = true;
        } else if (arg == "--set-chords") {
            const char* v = value();
            if (!v) return usageError("--set-chords needs chords such as \"1:Am7 2:D7\"");
            o->setChords = v;
        } else if (arg == "--harmonize") {
            o->harmonize = true;
        } else if (arg == "--vocabulary") {
            const char* v = value();
            if (!v || !(o->vocabulary = ChordVocabularyOf(v))) return usageError("--vocabulary needs simple or jazz");
        } else if (arg == "--all-tracks") {
            o->allTracks = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (o->file.empty()) {
            o->file = arg;
        } else {
            return usageError("one phrase file at a time");
        }
    }
    // --styles needs no file. If a file is given as well, the checks below still run.
    if (o->styles && o->file.empty()) return kOk;
    if (o->file.empty()) return usageError("no phrase file given");
    if (o->sections && !o->accompany) return usageError("--sections goes with --accompany");
    if (o->styleChords && !o->saveStyle) return usageError("--style-chords goes with --save-style");
    // These checks reject output modes that cannot be combined, each naming the option that must
    // go alone.
    if (o->exportPath && (o->events || o->dump || o->out || o->smfPath || o->summary)) return usageError("--export goes alone");
    if (o->smfPath && (o->events || o->dump || o->out || o->summary)) return usageError("--smf goes alone");
    if (o->musicXmlPath && (o->events || o->dump || o->out || o->smfPath || o->exportPath || o->summary)) return usageError("--musicxml goes alone");
    if (o->summary && (o->events || o->dump || o->out)) return usageError("--summary goes alone");
    if (o->events && (o->dump || o->out)) return usageError("--events neither plays nor dumps");
    if ((o->rate || o->bits) && !o->render) return usageError("--rate and --bits go with --render");
    // --degree-mode is checked here as text, because run compares it with "scale" directly.
    if (o->degreeMode && *o->degreeMode != "chord" && *o->degreeMode != "scale")
        return usageError("--degree-mode is chord or scale");
    if (o->degreeMode && !o->degrees) return usageError("--degree-mode goes with --degrees");
    // The render format is checked now, so a bad extension, rate or bit depth is a usage error (2)
    // before any file is read.
    if (o->render) {
        if (o->events || o->dump || o->out || o->exportPath || o->smfPath || o->summary) return usageError("--render goes alone");
        o->render->rate = o->rate;
        o->render->bits = o->bits;
        if (const std::string why = RenderArgsError(*o->render); !why.empty()) return usageError(why);
    }
    return kOk;
}

// Bytes become space-separated, upper-case pairs: {0x90, 0x3C, 0x64} gives "90 3C 64". buf holds a
// space, two digits and the terminating NUL.
std::string hex(const uint8_t* data, std::size_t length) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", data[i]);
        s += buf;
    }
    return s;
}

std::string hexShort(uint32_t packed) {
    uint8_t b[3];
    // ShortMsgBytes answers how many of the three bytes the packed message uses.
    const std::size_t n = ShortMsgBytes(packed, b);
    return hex(b, n);
}

// Prints the set-up block first (long and short messages and pauses), then "TICK BYTES" for each
// event, then an end line. buildPlayEvents fills events from `from` and answers the controller
// start values that the set-up block needs.
int printEvents(const TPhrase& phrase, int from) {
    TPlayEventTrack events;
    const TCCStartValues startValues = buildPlayEvents(phrase, from, events);
    for (const TSetupStep& step : setupBlock(phrase, startValues)) {
        switch (step.kind) {
        case TSetupStep::Long: std::printf("setup %s\n", hex(step.bytes.data(), step.bytes.size()).c_str()); break;
        case TSetupStep::Short: std::printf("setup %s\n", hexShort(step.packed).c_str()); break;
        case TSetupStep::Pause: std::printf("pause %d\n", step.pauseMs); break;
        }
    }
    const uint8_t channel = playChannel(phrase);
    for (const TPlayEvent& e : events) {
        // An event for which playEventMessage answers nothing prints no line.
        if (const auto msg = playEventMessage(e, channel)) std::printf("%d %s\n", e.tick, hexShort(*msg).c_str());
        // A write error stops the loop, and outputFailed reports it below; a stop signal stops it
        // as well.
        if (std::ferror(stdout) || StopSignal()) break;
    }
    // A stopped run prints no end line and exits as the signal would.
    if (StopSignal()) return StopExitCode();
    // The end line is a control change 123, which MIDI defines as all notes off.
    std::printf("end %s\n", hexShort(PackShortMsg(0xB0, 123, 0)).c_str());
    return outputFailed("the events") ? kFailed : kOk;
}

int play(const TPhrase& phrase, const Options& o) {
    // The build ignores the cancel flag that PlayList passes and builds the phrase's play list
    // from o.from.
    return PlayList([&phrase, &o](const std::atomic<bool>&) { return phrasePlayList(phrase, o.from); }, o.from, o.out, o.dump);
}

// Everything but the stop signals; answers the exit code.
int run(int argc, char** argv) {
    Options o;
    if (const int code = parseOptions(argc, argv, &o); code != kOk) return code;

    // Notices (a tone file that cannot be read, a port that cannot open) go to stderr.
    SetNoticeHandler([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "qvplay: %s: %s\n", caption.c_str(), text.c_str());
    });

    // The session gets a port that plays nowhere. PlayList opens the sink that --out chooses only
    // when something actually plays.
    TMidiOut idle("none");  // qvplay plays through the port --out names, opened when it plays
    TSongSession session(idle);
    // Tones are loaded before --styles is handled, because PrintStyleList needs them.
    session.LoadTones(TSynthes::DefaultFolder());
    const TToneLookup& tones = session.Tones();
    if (o.styles) return PrintStyleList(tones);
    const bool smf = IsSmfFileName(o.file);
    const bool score = IsMusicXmlFileName(o.file);
    // --degrees is checked against the file type before --save-style, so it fails as a usage error
    // on any other file.
    if (o.degrees && !smf && !score) return usageError("--degrees takes a MIDI file or a MusicXML score");
    if (o.saveStyle) return smf ? SaveStyleFromSmf(o.file, *o.saveStyle, o.styleMeasures, o.styleChords, tones) : usageError("--save-style takes a MIDI file");
    // MIDI files, scores and song files all become the session's song, then pass the same chord
    // edits, accompaniment and RunSong.
    if (smf || score || IsSongFile(o.file)) {
        if (score) {
            TSmfImportChoice choice;
            // For a score, only the degree tracks and the mode are set. --harmony and --chords are
            // not passed on, so the choice keeps its own defaults for them.
            if (o.degrees && !ParseDegreeTracks(*o.degrees, choice))
                return usageError("--degrees needs sequencer track numbers such as 0,2");
            if (o.degreeMode == "scale") choice.mode = TDegreeMode::ScaleTone;
            // An import that failed because of a stop signal exits as that signal; any other
            // failure was already reported.
            if (!ImportMusicXmlReporting(session, o.file, choice)) return StopSignal() ? StopExitCode() : kFailed;
        } else if (smf) {
            TSmfImportChoice choice;
            choice.harmony = o.harmony;
            choice.chords = o.chords.value_or(TChordResolution::Beat);
            if (o.degrees && !ParseDegreeTracks(*o.degrees, choice))
                return usageError("--degrees needs sequencer track numbers such as 0,2");
            if (o.degreeMode == "scale") choice.mode = TDegreeMode::ScaleTone;
            if (!ImportSmfReporting(session, o.file, choice)) return StopSignal() ? StopExitCode() : kFailed;
        } else if (!OpenSongReporting(session, o.file)) {
            return StopSignal() ? StopExitCode() : kFailed;
        }
        // Order matters: --set-chords places its chords first, --harmonize then replaces the whole
        // chord row, and --accompany generates over whatever chords result.
        if (o.setChords) {
            if (const std::string why = SetChordsFromText(session, *o.setChords); !why.empty()) {
                std::fprintf(stderr, "qvplay: %s\n", why.c_str());
                return kFailed;
            }
        }
        if (o.harmonize)
            HarmonizeSong(session, o.chords.value_or(TChordResolution::Beat), o.vocabulary.value_or(TChordVocabulary::Simple));
        if (o.accompany && !AccompanyReporting(session, *o.accompany, o.sections)) return kFailed;
        TSongRunOptions run;
        // The fields are filled in TSongRunOptions's declared order, so reordering them there
        // changes their meaning here.
        run.play = {o.from, o.out, o.dump, o.events, o.smfPath, o.allTracks};
        run.summary = o.summary;
        run.exportPath = o.exportPath;
        run.musicXmlPath = o.musicXmlPath;
        run.render = o.render;
        return RunSong(session, run);
    }
    // A phrase file takes none of the song-only options, so each one is rejected here before the
    // file is read.
    if (o.allTracks) return usageError("--all-tracks takes a song or MIDI file");
    if (o.accompany) return usageError("--accompany takes a song or MIDI file");
    if (o.summary) return usageError("--summary takes a song file");
    if (o.musicXmlPath) return usageError("--musicxml takes a song file");
    // The phrase is created in a fresh song so that a sequence phrase has positions to count from.
    TSong song;  // eight measures of 4/4: where a sequence phrase's positions count from
    TPhrase phrase(&song, TPhrase::TypePhrase);
    const TPhraseFileResult read = ReadPhraseFile(o.file, phrase, &tones);
    if (read.status != TPhraseFileStatus::Read) {
        // When the reader gives no notice, a generic text is printed instead.
        const std::string text = read.notice ? read.notice->text : std::string("cannot read the file");
        std::fprintf(stderr, "qvplay: %s: %s\n", o.file.c_str(), text.c_str());
        return kFailed;
    }

    // Only one of these modes can get this far, because parseOptions rejects combinations; events
    // and play come last.
    if (o.smfPath) return WritePhraseSmfFile(*o.smfPath, phrase);
    if (o.render) return RenderToFile([&phrase, &o] { return phrasePlayList(phrase, o.from); }, o.from, *o.render);
    if (o.exportPath) {
        if (const auto notice = WritePhraseFile(*o.exportPath, phrase)) {
            std::fprintf(stderr, "qvplay: %s\n", notice->text.c_str());
            return kFailed;
        }
        // Called only after the file was written, so an interrupted run can tell that its output
        // is in place.
        OutputWritten();
        return kOk;
    }
    // Only TQvErr is handled here; other exceptions reach main.
    try {
        return o.events ? printEvents(phrase, o.from) : play(phrase, o);
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return kFailed;
    }
}

}  // namespace

// The stop signals are caught before anything else. Whatever the work raises, running out of memory
// included, is said on stderr and ends with 1; whatever a stop signal interrupted ends qvplay as if
// the signal had, unless its output file is in place.
int main(int argc, char** argv) {
    // Installed before parsing, so a signal is caught at any stage.
    InstallStopHandlers();
    // Stays kFailed when run throws.
    int code = kFailed;
    try {
        code = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("qvplay: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.what());
    }
    return FinalExitCode(code);
}
