/*
 * Three command-line helpers for accompaniment: one lists the styles in the default and user
 * folders, one generates a style over the whole song, and one builds a style from a MIDI file and
 * writes it. Each reports failures on stderr prefixed "qvplay:". AccompanyReporting finds the
 * style, chooses section marks, then records one TCmdAccompany in the session's history.
 */
#include "accompany.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "exchange/Tsmfstyle.h"
#include "model/Tqverr.h"
#include "session/Tsongsession.h"
#include "song/Tcmdaccompany.h"
#include "song/Tsong.h"
#include "song/Tstyle.h"

// The count runs across both folders, so the answer is 1 only when neither folder yields a style.
int PrintStyleList(const TToneLookup& tones) {
    int count = 0;
    for (const std::string& folder : {DefaultStyleFolder(), UserStyleFolder()}) {
        for (const TStyleListEntry& e : ListStyles(folder, &tones)) {
            std::printf("%s\t%s\t%s\t%d\n", e.fileName.c_str(), e.name.c_str(), e.feel.c_str(), e.tempo);
            ++count;
        }
    }
    if (count == 0) std::fprintf(stderr, "qvplay: no style in %s or %s\n", DefaultStyleFolder().c_str(), UserStyleFolder().c_str());
    return count == 0 ? 1 : 0;
}

bool AccompanyReporting(TSongSession& session, const std::string& style, const std::optional<std::string>& sections) {
    TStyleReadResult read = FindStyle(style, {DefaultStyleFolder(), UserStyleFolder()}, &session.Tones());
    if (!read.style) {
        std::fprintf(stderr, "qvplay: %s: %s\n", style.c_str(), read.error.c_str());
        return false;
    }
    TSong& song = session.Song();
    std::vector<TAccompanyMark> marks;
    // Given sections take precedence over the text row's marks, and a parse failure returns before
    // any command is built.
    if (sections) {
        std::string why;
        const auto parsed = ParseSectionMarks(*sections, &why);
        if (!parsed) {
            std::fprintf(stderr, "qvplay: --sections: %s\n", why.c_str());
            return false;
        }
        marks = *parsed;
    } else {
        marks = SectionMarksFromTexts(song, 0, song.getMeasureCount());
    }
    // A TQvErr thrown while building or recording the command becomes a false answer, with its
    // message on stderr.
    try {
        session.Record(std::make_unique<TCmdAccompany>(&song, *read.style, 0, song.getMeasureCount(), marks));
    } catch (const TQvErr& e) {
        std::fprintf(stderr, "qvplay: %s\n", e.Message().c_str());
        return false;
    }
    return true;
}

int SaveStyleFromSmf(const std::string& smf, const std::string& out, int measures, const std::optional<std::string>& chords,
                     const TToneLookup& tones) {
    std::vector<std::string> known;
    // The chord words are split on whitespace, so "C Am F G7" gives four entries; without the
    // option a null pointer is passed rather than an empty list.
    if (chords) {
        std::istringstream words(*chords);
        for (std::string w; words >> w;) known.push_back(w);
    }
    const TSmfStyleResult r = StyleFromSmfFile(smf, measures, &tones, chords ? &known : nullptr);
    // The per-track reports are printed before the result is checked, so they appear even when no
    // style was made.
    for (const std::string& t : r.tracks) std::fprintf(stderr, "qvplay: %s\n", t.c_str());
    if (!r.style) {
        std::fprintf(stderr, "qvplay: %s: %s\n", smf.c_str(), r.error.c_str());
        return 1;
    }
    // WriteStyleFile answers a reason only when it fails, so a set optional means exit code 1.
    if (const auto why = WriteStyleFile(out, *r.style)) {
        std::fprintf(stderr, "qvplay: %s\n", why->c_str());
        return 1;
    }
    return 0;
}
