// MusicXML export: the note layout in numbers, the key and spelling tables, the exact elements of
// small songs, and files that xmllint accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <fstream>
#include <sstream>

#include "SmfReadBack.h"
#include "SongBuilder.h"
#include "exchange/Tmusicxml.h"
#include "exchange/Tmusicxmlharmony.h"
#include "exchange/Tmusicxmllayout.h"
#include "exchange/Tsmfwriter.h"
#include "model/Globalvalue.h"

namespace {

std::string valuesText(int ticks, bool onGrid = true) {
    std::string s;
    for (const TMxValue& v : mxNoteValues(ticks, onGrid)) {
        if (!s.empty()) s += "+";
        s += std::to_string(v.ticks) + (v.dots ? "." : "") + (v.triplet ? "t" : "");
    }
    return s;
}

TEST(MusicXmlLayout, LengthsBecomeTheFewestNoteValues) {
    const std::vector<std::pair<int, std::string>> cases = {
        {192, "192"},      {288, "288."},   {72, "72."},     {60, "48+12"},  {16, "16t"},  {32, "32t"},
        {40, "36.+4t"},    {50, "48+2t"},   {190, "144.+36.+9.+1t"},         {1, "1t"},    {168, "144.+24"},
    };
    // The tick count is streamed into the message, so a failing case names itself while the loop
    // goes on to the rest.
    for (const auto& [ticks, text] : cases) EXPECT_EQ(valuesText(ticks), text) << ticks;
    // These are the same 50 ticks as the grid case "48+2t", but with onGrid false the triplet
    // piece is expected first.
    EXPECT_EQ(valuesText(50, false), "2t+48");  // off the straight grid the triplet comes first
    // However a length is split, its values must add back to exactly that length, for every length
    // from 1 to 400. ASSERT stops at the first length that fails.
    for (int t = 1; t <= 400; ++t) {
        int sum = 0;
        for (const TMxValue& v : mxNoteValues(t)) sum += v.ticks;
        ASSERT_EQ(sum, t);
    }
}

// "offset:ticks[t]:keys:ties" per piece, voices separated by " | ", measures by " || ".
std::string layoutText(const std::vector<TMxNote>& notes, const std::vector<int32_t>& lengths) {
    // Each piece ends with a space, so a voice followed by the " | " separator shows two spaces in
    // the expected strings. A piece with no keys is a rest. "W" marks a whole-measure piece, "<"
    // and ">" are tie stop and tie start, and "[" and "]" are the tuplet start and stop bits.
    std::string s;
    for (const TMxMeasure& m : mxLayout(notes, lengths)) {
        if (!s.empty()) s += " || ";
        for (std::size_t v = 0; v < m.voices.size(); ++v) {
            if (v) s += " | ";
            for (const TMxPiece& p : m.voices[v].pieces) {
                s += std::to_string(p.offset) + ":" + std::to_string(p.value.ticks) + (p.value.triplet ? "t" : "");
                s += p.wholeMeasure ? "W" : "";
                // Keys follow in the order the piece holds them. The chord case below expects 60
                // before 64 although the 64 note is given first.
                for (const TMxKey& k : p.keys) s += ":" + std::to_string(k.key);
                s += std::string(p.tieStop ? "<" : "") + (p.tieStart ? ">" : "");
                // TupletStart and TupletStop are tested as separate bits, so one piece can show
                // both brackets.
                s += std::string(p.tuplet & TMxPiece::TupletStart ? "[" : "") + (p.tuplet & TMxPiece::TupletStop ? "]" : "");
                s += " ";
            }
        }
    }
    return s;
}

// What the score writes for what sounds: start and length per note, over two 4/4 measures.
TEST(MusicXmlLayout, QuantisationWritesTheGridValue) {
    // sounding holds the start and length pairs before quantising; written holds the pairs they
    // must become.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sounding, written;
    };
    const std::vector<Case> cases = {
        {"whole note held 190 ticks", {{0, 190}}, {{0, 192}}},
        {"a little over", {{0, 194}}, {{0, 192}}},
        {"gated quarters and eighths", {{0, 44}, {48, 20}, {72, 20}}, {{0, 48}, {48, 24}, {72, 24}}},
        {"exact values stay, staccato too", {{0, 24}, {48, 36}, {96, 72}}, {{0, 24}, {48, 36}, {96, 72}}},
        {"gated triplets", {{0, 14}, {16, 14}, {32, 14}}, {{0, 16}, {16, 16}, {32, 16}}},
        {"starts a little off the beat", {{49, 46}, {95, 48}}, {{48, 48}, {96, 48}}},
        {"never past the next start", {{0, 40}, {40, 8}}, {{0, 40}, {40, 8}}},
        {"a bar held across the barline", {{96, 190}}, {{96, 192}}},
        {"a real triplet start stays", {{16, 16}}, {{16, 16}}},
        {"in a triplet beat, ends on the triplet 16ths", {{0, 16}, {16, 21}, {96, 30}}, {{0, 16}, {16, 24}, {96, 32}}},
    };
    for (const Case& c : cases) {
        std::vector<TMxNote> notes;
        // Only start and length vary from note to note. Key 60 and the fourth field 100 are fixed,
        // so each result depends on timing alone.
        for (const auto& [start, length] : c.sounding) notes.push_back({start, length, 60, 100});
        // The notes are changed in place over two 192-tick measures. For example, a quarter gated
        // to 44 ticks becomes 48. "Never past the next start" keeps 40 for its first note, since
        // 48 would reach past the note at 40.
        mxQuantise(notes, {192, 192});
        std::vector<std::pair<int, int>> got;
        for (const TMxNote& n : notes) got.emplace_back(n.start, n.length);
        EXPECT_EQ(got, c.written) << c.what;
    }
}

// Each case lays out notes over the given measure lengths and compares the layoutText string. In
// the barline case, a 48-tick note at 168 in 192-tick measures becomes 24 plus 24 tied across the
// bar. Rests of 144 and 24 fill out the two measures.
TEST(MusicXmlLayout, MeasuresVoicesTiesAndRests) {
    struct Case {
        const char* what;
        std::vector<TMxNote> notes;
        std::vector<int32_t> measures;
        std::string layout;
    };
    // In the voice case, the low note held 384 ticks fills the first two measures tied, and voice
    // 2 appears only there. The third, 144-tick measure is a whole-measure rest in voice 1 alone.
    // The last case drops a zero-length note and one starting at 200, past the only measure, and
    // cuts the 200-tick note to the 96 ticks left.
    const std::vector<Case> cases = {
        {"across the barline", {{168, 48, 60, 100}}, {192, 192},
         "0:144 144:24 168:24:60>  || 0:24:60< 24:144 168:24 "},
        {"chord of equal start and length", {{0, 96, 64, 90}, {0, 96, 60, 100}}, {192},
         "0:96:60:64 96:96 "},
        {"other length in a second voice", {{0, 192, 48, 100}, {0, 48, 60, 100}, {48, 48, 62, 100}}, {192},
         "0:48:60 48:48:62 96:96  | 0:192:48 "},
        {"voice 1 always, a rest-only measure, voice 2 only where it sounds", {{0, 384, 48, 100}, {0, 48, 60, 100}}, {192, 192, 144},
         "0:48:60 48:144  | 0:192:48>  || 0:192W  | 0:192:48<  || 0:144W "},
        {"triplets grouped", {{0, 16, 60, 100}, {16, 16, 62, 100}, {32, 16, 64, 100}, {48, 32, 65, 100}}, {96},
         "0:16t:60[ 16:16t:62 32:16t:64] 48:32t:65[ 80:16t] "},
        {"a note from a triplet position into a straight beat: the triplet beat whole in triplets", {{16, 48, 60, 100}}, {192},
         "0:16t[ 16:32t:60>] 48:16t:60<[ 64:32t] 96:96 "},
        {"no length and past the end dropped, cut at the end", {{0, 0, 60, 100}, {200, 10, 60, 100}, {96, 200, 62, 100}}, {192},
         "0:96 96:96:62 "},
    };
    // The case name goes into the failure message.
    for (const Case& c : cases) EXPECT_EQ(layoutText(c.notes, c.measures), c.layout) << c.what;
}

// Each scale id and root must map to a key signature, shown as fifths, M or m, then the tonic
// pitch class. Per the cOf list for root C, scales that are neither plain major nor minor get the
// key the name calls closest.
TEST(MusicXmlKeys, ScalesGiveMajorMinorOrTheClosestKey) {
    auto key = [](int id, int root) {
        // The scale's bits come from kScaleTable by id, the same table whose name labels a failing
        // id below.
        const TMxKeySig k = mxKeyOfScale(id, root, kScaleTable[static_cast<std::size_t>(id)].bits);
        return std::to_string(k.fifths) + (k.minor ? "m" : "M") + std::to_string(k.tonic);
    };
    // Root C for each scale, then a few roots.
    const std::vector<std::string> cOf = {"0M0", "-3m0", "-3m0", "0M0", "-4m5", "0M0", "-1M5", "-3m0", "-3m0", "1M7", "-3m0", "0M0"};
    // Root C is checked for each of scale ids 0 to 11, against cOf in the same order.
    for (int id = 0; id < 12; ++id) EXPECT_EQ(key(id, 0), cOf[static_cast<std::size_t>(id)]) << kScaleTable[static_cast<std::size_t>(id)].name;
    EXPECT_EQ(key(0, 6), "-6M6");  // Gb major
    EXPECT_EQ(key(1, 9), "0m9");   // A minor
    EXPECT_EQ(key(2, 3), "-6m3");  // Eb minor
    EXPECT_EQ(key(0, 11), "5M11");
}

// Turns mxSpell's step, alter and octave into text. Step indexes "CDEFGAB", a positive alter
// repeats '#' and a negative one 'b', then the octave follows. For example, step 6, alter -1,
// octave 4 gives "Bb4". The chord context defaults to empty, so then only the key decides.
std::string spelled(int midi, const TMxKeySig& key, TMxChordContext chord = {}) {
    const TMxPitch p = mxSpell(midi, key, chord);
    return std::string("CDEFGAB").substr(static_cast<std::size_t>(p.step), 1) + (p.alter > 0 ? std::string(static_cast<std::size_t>(p.alter), '#') : std::string(static_cast<std::size_t>(-p.alter), 'b')) + std::to_string(p.octave);
}

// Key signatures are built as fifths, minor flag and tonic; chord contexts as a root pitch class
// and one of the four masks named below. Per the test name, the key's own spelling wins first,
// then the chord's tones, then the minor leading tone, then the side of the key.
TEST(MusicXmlKeys, SpellingFollowsKeyThenChordThenMinorThenSide) {
    const TMxKeySig cMajor{0, false, 0}, gMajor{1, false, 7}, fMajor{-1, false, 5}, aMinor{0, true, 9}, ebMinor{-6, true, 3};
    const uint16_t major = 0x0091, minor = 0x0089, dom7 = 0x0491, dim7 = 0x0249;
    EXPECT_EQ(spelled(66, gMajor), "F#4");
    EXPECT_EQ(spelled(70, fMajor), "Bb4");
    EXPECT_EQ(spelled(59, ebMinor), "Cb4");  // the key's own letter, octave of the letter
    EXPECT_EQ(spelled(61, cMajor), "C#4");
    // Outside the key and with no chord, key 63 is Eb in C major but D# in G major, one fifth
    // sharper.
    EXPECT_EQ(spelled(63, cMajor), "Eb4");
    EXPECT_EQ(spelled(63, gMajor), "D#4");
    EXPECT_EQ(spelled(68, aMinor), "G#4");                       // leading tone
    EXPECT_EQ(spelled(68, cMajor, {4, major}), "G#4");           // E major: its third
    EXPECT_EQ(spelled(68, cMajor, {5, minor}), "Ab4");           // F minor: its third
    EXPECT_EQ(spelled(70, gMajor, {10, major}), "Bb4");          // bVII in G
    EXPECT_EQ(spelled(66, cMajor, {2, dom7}), "F#4");            // D7
    EXPECT_EQ(spelled(66, cMajor, {0, dim7}), "Gb4");            // C dim7: the fifth
    EXPECT_EQ(spelled(69, cMajor, {3, dim7}), "A4");             // Eb dim7's sixth letter, not Bbb
    // The two ends of the MIDI range: key 0 is C in octave -1 and key 127 is G in octave 9. So the
    // octave is the key divided by 12, minus one.
    EXPECT_EQ(spelled(0, cMajor), "C-1");
    EXPECT_EQ(spelled(127, cMajor), "G9");
    // mxSpellChordRoot returns a TMxPitch of step, alter and octave, compared whole. Step 6 with
    // alter -1 is B flat.
    EXPECT_EQ(mxSpellChordRoot(10, major, gMajor), (TMxPitch{6, -1, 4}));  // Bb, not A#
    EXPECT_EQ(mxSpellChordRoot(1, major, fMajor), (TMxPitch{1, -1, 4}));   // Db
    EXPECT_EQ(mxSpellChordRoot(8, major, gMajor), (TMxPitch{5, -1, 4}));   // Ab D# would need more
}

// The text of measure `n` of part `part` (1-based).
std::string measureOf(const std::string& xml, int part, int n) {
    // Finds the part's opening tag, then the first tag of measure n after it, and returns the text
    // up to but not including the next "</measure>". A missing part or measure gives an empty
    // string. On it, any expected text fails and any absent text passes.
    const std::size_t p = xml.find("<part id=\"P" + std::to_string(part) + "\">");
    if (p == std::string::npos) return "";
    const std::size_t m = xml.find("<measure number=\"" + std::to_string(n) + "\">", p);
    if (m == std::string::npos) return "";
    return xml.substr(m, xml.find("</measure>", m) - m);
}

// Writes xml to a temporary file, runs xmllint with --noout so that only its exit status counts,
// then deletes the file. It returns true only on status zero. With no schema given, xmllint checks
// well-formedness, not MusicXML validity. If xmllint cannot be run, the status is nonzero and the
// result is false.
bool wellFormed(const std::string& xml, const std::string& name) {
    const std::string path = tempPath(name + ".musicxml");
    // The temporary ofstream is closed at the end of this statement, so the file is complete
    // before xmllint reads it.
    std::ofstream(path) << xml;
    // The path is wrapped in single quotes for the shell.
    const int rc = std::system(("xmllint --noout '" + path + "'").c_str());
    std::remove(path.c_str());
    return rc == 0;
}

// One song built by a callback, plus texts that must and must not appear in given measures. absent
// defaults to empty, so most cases list only what must appear.
struct ElementCase {
    const char* what;
    std::function<void(SongBuilder&)> build;
    std::vector<std::tuple<int, int, std::string>> expected;  // part, measure, text it holds
    std::vector<std::tuple<int, int, std::string>> absent = {};
};

// Each case builds a fresh song, exports it, and checks that it is well formed. It then looks for
// exact substrings in single measures, so elements are matched down to attribute order and
// spacing.
TEST(MusicXmlSong, SmallSongsShowTheExactElements) {
    // Puts the notes, each given as start tick, key and length, into sequencer 0's phrase. The
    // phrase name holds '&', '<' and '>', so every export must escape them. The phrase is returned
    // for cases that add more to it.
    auto melody = [](SongBuilder& b, std::vector<std::array<int, 3>> notes) {
        TPhrase& p = b.sequencer(0);
        p.SetName("Lead & <1>");
        p.SetProgramNumber(73);
        for (const auto& n : notes) SongBuilder::note(p, n[0], n[1], n[2]);
        return &p;
    };
    const std::vector<ElementCase> cases = {
        {"note across the barline and velocity", [&](SongBuilder& b) { melody(b, {{{168, 60, 48}}}); },
         {{1, 1, "<note><rest/><duration>144</duration><voice>1</voice><type>half</type><dot/></note>"},
          {1, 1, "<note dynamics=\"111.11\"><pitch><step>C</step><octave>4</octave></pitch><duration>24</duration><tie type=\"start\"/><voice>1</voice><type>eighth</type><notations><tied type=\"start\"/></notations></note>"},
          {1, 2, "<duration>24</duration><tie type=\"stop\"/><voice>1</voice><type>eighth</type><notations><tied type=\"stop\"/></notations>"},
          {1, 3, "<note><rest measure=\"yes\"/><duration>192</duration><voice>1</voice></note>"}}},
        {"dotted note", [&](SongBuilder& b) { melody(b, {{{0, 62, 72}}}); },
         {{1, 1, "<step>D</step><octave>4</octave></pitch><duration>72</duration><voice>1</voice><type>quarter</type><dot/></note>"}}},
        {"triplet", [&](SongBuilder& b) { melody(b, {{{0, 60, 16}, {16, 62, 16}, {32, 64, 16}}}); },
         {{1, 1, "<duration>16</duration><voice>1</voice><type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification><notations><tuplet type=\"start\" bracket=\"yes\"/></notations>"},
          {1, 1, "<step>E</step><octave>4</octave></pitch><duration>16</duration><voice>1</voice><type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification><notations><tuplet type=\"stop\"/></notations>"}}},
        {"chord", [&](SongBuilder& b) { melody(b, {{{0, 60, 96}, {0, 64, 96}}}); },
         {{1, 1, "<note dynamics=\"111.11\"><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>96</duration><voice>1</voice><type>half</type></note>"}}},
        {"two voices", [&](SongBuilder& b) { melody(b, {{{0, 72, 48}, {0, 60, 192}}}); },
         {{1, 1, "<backup><duration>192</duration></backup>\n<note dynamics=\"111.11\"><pitch><step>C</step><octave>4</octave></pitch><duration>192</duration><voice>2</voice><type>whole</type></note>"},
          {1, 1, "<step>C</step><octave>5</octave></pitch><duration>48</duration><voice>1</voice>"}},
         {{1, 2, "<voice>2</voice>"}}},
        {"inverted chords", [&](SongBuilder& b) {
             // Chords are placed at eighths 0, 4 and 8: C major at the start, a G chord (id 7)
             // mid-measure, and an A chord (id 13) in measure 2. Shift 1 is expected to put E in
             // the bass and shift -1 to put F under the G chord. Shift 3 on the triad only raises
             // the root an octave, so no bass element is expected.
             melody(b, {{{0, 60, 48}}});
             b.chordAt(0, 12, 0);
             b.song.getChordSceneAt(0)->setShift(1);
             b.chordAt(4, 7, 7);
             b.song.getChordSceneAt(4)->setShift(-1);
             b.chordAt(8, 13, 9);
             b.song.getChordSceneAt(8)->setShift(3);  // the root an octave up: no bass
         },
         {{1, 1, "<harmony><root><root-step>C</root-step></root><kind text=\"\">major</kind><bass><bass-step>E</bass-step></bass></harmony>"},
          {1, 1, "<forward><duration>96</duration></forward>\n<harmony><root><root-step>G</root-step></root><kind text=\"7\">dominant</kind><bass><bass-step>F</bass-step></bass></harmony>"},
          {1, 2, "<harmony><root><root-step>A</root-step></root><kind text=\"m\">minor</kind></harmony>"}}},
        {"key change in mid-measure", [&](SongBuilder& b) {
             // A key set mid-measure is expected only at the next barline. Measure 1 keeps 0
             // fifths, with key 66 written as F plus one alter. The absent list forbids 2 fifths
             // in measure 1.
             melody(b, {{{0, 66, 48}, {200, 66, 48}}});
             b.scaleAt(4, 0, 2);  // D major from the middle of measure 1
             b.scaleAt(16, 1, 4);  // E minor at the start of measure 3
         },
         {{1, 1, "<key><fifths>0</fifths><mode>major</mode></key>"}, {1, 1, "<step>F</step><alter>1</alter><octave>4</octave>"},
          {1, 2, "<attributes><key><fifths>2</fifths><mode>major</mode></key></attributes>"},
          {1, 3, "<attributes><key><fifths>1</fifths><mode>minor</mode></key></attributes>"}},
         {{1, 1, "<fifths>2</fifths>"}}},
        {"text and tempo change", [&](SongBuilder& b) {
             // A tempo of 90 at tick 288 lands 96 ticks into measure 2, and text at eighth 2 lands
             // 48 ticks into measure 1. Each is reached with a forward, and the voice's place is
             // restored by an equal backup. The text holds '&' and quotes to check entity
             // escaping.
             TPhrase* p = melody(b, {{{0, 60, 48}}});
             p->GetCCTrack(5).Add(TCCMoment(0, 288, 90, false, 12, 0, 1));
             b.song.setText(2, "サビ & \"end\"");
         },
         {{1, 1, "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome></direction-type><sound tempo=\"120\"/></direction>\n<forward><duration>48</duration></forward>\n<direction placement=\"above\"><direction-type><words>サビ &amp; &quot;end&quot;</words></direction-type></direction>\n<backup><duration>48</duration></backup>"},
          {1, 2, "<forward><duration>96</duration></forward>\n<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>90</per-minute></metronome></direction-type><sound tempo=\"90\"/></direction>\n<backup><duration>96</duration></backup>"}}},
        {"a whole note held a little short, gated notes, a start a tick late", [&](SongBuilder& b) { melody(b, {{{0, 60, 190}, {192, 62, 44}, {241, 64, 40}, {288, 65, 20}, {312, 67, 24}}}); },
         {{1, 1, "<duration>192</duration><voice>1</voice><type>whole</type></note>"},
          {1, 2, "<step>D</step><octave>4</octave></pitch><duration>48</duration><voice>1</voice><type>quarter</type></note>"},
          {1, 2, "<step>E</step><octave>4</octave></pitch><duration>48</duration><voice>1</voice><type>quarter</type></note>"},
          {1, 2, "<step>F</step><octave>4</octave></pitch><duration>24</duration><voice>1</voice><type>eighth</type></note>"},
          {1, 2, "<step>G</step><octave>4</octave></pitch><duration>24</duration><voice>1</voice><type>eighth</type></note>"}},
         {{1, 1, "<type>32nd</type>"}, {1, 1, "<time-modification>"}, {1, 2, "<time-modification>"}, {1, 2, "<type>16th</type>"}}},
        {"gated triplets stay triplets", [&](SongBuilder& b) { melody(b, {{{0, 60, 14}, {16, 62, 14}, {32, 64, 14}}}); },
         {{1, 1, "<duration>16</duration><voice>1</voice><type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification><notations><tuplet type=\"start\" bracket=\"yes\"/></notations>"}}},
        {"lower neighbour in F major, keys below 12", [&](SongBuilder& b) {
             // Key 61 between two 62s in F major is expected as C sharp, not D flat. Key 5 at tick
             // 192 lies below 12. With the part written an octave up, it must come out as F in
             // octave 0, and the absent list rules out octave -1.
             melody(b, {{{0, 62, 48}, {48, 61, 48}, {96, 62, 48}, {192, 5, 48}}});
             b.scaleAt(0, 0, 5);
         },
         {{1, 1, "<step>C</step><alter>1</alter><octave>5</octave>"},  // written an octave up with the part's transposition
          {1, 1, "<transpose><diatonic>0</diatonic><chromatic>0</chromatic><octave-change>-1</octave-change></transpose>"},
          {1, 2, "<step>F</step><octave>0</octave>"}},
         {{1, 1, "<step>D</step><alter>-1</alter>"}, {1, 2, "<octave>-1</octave>"}}},
        {"no harmony: no chord symbols", [&](SongBuilder& b) { melody(b, {{{0, 60, 48}}}); }, {}, {{1, 1, "<harmony>"}}},
        {"time signatures where they change, parts, drums", [&](SongBuilder& b) {
             // Measure ids 1, 0, 0 and 5 are expected as 4/4, 3/4, 3/4 and 6/8, so time elements
             // appear only in measures 1, 2 and 4. The song length is reset in eighths to cover
             // the new measures.
             b.song.clearMeasures();
             for (int id : {1, 0, 0, 5}) b.song.addMeasure(TMeasure(id));
             b.song.setLength(b.song.getTotalEighths());
             melody(b, {{{0, 48, 48}}});
             // Tone 0 of phrase 1000 gets key 36 and is played once at tick 0 for 12 ticks, with
             // the phrase placed by rhythm. The result is part 2 with instrument id P2-I37, the
             // key plus one.
             TPhrase& drums = b.phrase(1000);
             TRhythmTone kick = drums.GetRhythmTones().getTone(0);
             kick.noteNumber = 36;
             drums.GetRhythmTones().setTone(0, kick);
             SongBuilder::note(drums, 0, 0, 12);
             b.rhythm(9, {{0, 0}}, "Drums");
         },
         {{1, 1, "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef>"},
          {1, 2, "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"},
          {1, 4, "<attributes><time><beats>6</beats><beat-type>8</beat-type></time></attributes>"},
          {2, 1, "<clef><sign>percussion</sign></clef>"},
          {2, 1, "<unpitched><display-step>F</display-step><display-octave>4</display-octave></unpitched><duration>12</duration><instrument id=\"P2-I37\"/>"}},
         {{1, 3, "<time>"}, {2, 1, "<key>"}}},
    };
    for (const ElementCase& c : cases) {
        // A new SongBuilder per case keeps each song free of the previous case's chords, keys and
        // parts.
        SongBuilder b;
        c.build(b);
        const std::string xml = musicXmlOfSong(b.song);
        // Every case reuses the temporary name "case", which wellFormed creates and removes within
        // the one call.
        EXPECT_TRUE(wellFormed(xml, "case")) << c.what;
        for (const auto& [part, measure, text] : c.expected) {
            // A missing text is reported with its part and measure, so one case can fail several
            // checks at once.
            EXPECT_NE(measureOf(xml, part, measure).find(text), std::string::npos) << c.what << ": part " << part << " measure " << measure << " lacks " << text;
        }
        for (const auto& [part, measure, text] : c.absent) {
            EXPECT_EQ(measureOf(xml, part, measure).find(text), std::string::npos) << c.what << ": part " << part << " measure " << measure << " holds " << text;
        }
    }
}

// Sequencer 3 becomes MIDI channel 4 and program 73 becomes midi-program 74; both are written one
// higher. The empty sequencer 4 still takes P2 and the drums take P3, so no P4 may exist.
TEST(MusicXmlSong, PartListNamesChannelProgramAndDrumKeys) {
    SongBuilder b;
    TPhrase& lead = b.sequencer(3);
    lead.SetName("Lead & <1>");
    lead.SetProgramNumber(73);
    SongBuilder::note(lead, 0, 60, 48);
    b.sequencer(4);  // sends its set-up: a part of rests
    TPhrase& drums = b.phrase(1000);
    TRhythmTone kick = drums.GetRhythmTones().getTone(0);
    kick.noteNumber = 36;
    drums.GetRhythmTones().setTone(0, kick);
    SongBuilder::note(drums, 0, 0, 12);
    b.rhythm(9, {{0, 0}}, "Drums");
    const std::string xml = musicXmlOfSong(b.song);
    // The escaped name shows that part-name text passes through entity escaping.
    EXPECT_NE(xml.find("<score-part id=\"P1\"><part-name>Lead &amp; &lt;1&gt;</part-name>"), std::string::npos);
    EXPECT_NE(xml.find("<midi-channel>4</midi-channel><midi-program>74</midi-program>"), std::string::npos);
    EXPECT_NE(xml.find("<score-part id=\"P2\">"), std::string::npos);
    // The drum instrument id and midi-unpitched both use key 36 plus one, on channel 10 with
    // program 1.
    EXPECT_NE(xml.find("<midi-instrument id=\"P3-I37\"><midi-channel>10</midi-channel><midi-program>1</midi-program><midi-unpitched>37</midi-unpitched></midi-instrument>"), std::string::npos);
    EXPECT_EQ(xml.find("<score-part id=\"P4\">"), std::string::npos);
    EXPECT_TRUE(wellFormed(xml, "parts"));
}

// Each case plays a chromatic run from low to high. It expects one clef, and the part name of its
// program number. The guitar and contrabass cases expect clefs with an octave change.
TEST(MusicXmlSong, ClefByRangeAndPartNamesFromTheProgram) {
    struct Case {
        int program;
        int low, high;
        const char* clef;
        const char* name;
    };
    const std::vector<Case> cases = {
        {0, 60, 84, "<clef><sign>G</sign><line>2</line></clef>", "Acoustic Grand Piano"},
        {32, 36, 55, "<clef><sign>F</sign><line>4</line></clef>", "Acoustic Bass"},
        {41, 53, 69, "<clef><sign>C</sign><line>3</line></clef>", "Viola"},
        {25, 52, 65, "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>", "Acoustic Guitar (steel)"},
        {43, 31, 47, "<clef><sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change></clef>", "Contrabass"},
        {0, 40, 84, "<clef><sign>G</sign><line>2</line></clef>", "Acoustic Grand Piano"},  // wide: the clef of fewer ledger lines
    };
    for (const Case& c : cases) {
        SongBuilder b;
        TPhrase& p = b.sequencer(0);
        p.SetProgramNumber(static_cast<int8_t>(c.program));
        // One key every 12 ticks, each 12 ticks long, so the notes never overlap and stay in one
        // voice.
        for (int key = c.low, at = 0; key <= c.high; ++key, at += 12) SongBuilder::note(p, at, key, 12);
        const std::string xml = musicXmlOfSong(b.song);
        EXPECT_NE(xml.find(c.clef), std::string::npos) << c.name << " " << c.low << ".." << c.high;
        EXPECT_NE(xml.find(std::string("<part-name>") + c.name + "</part-name>"), std::string::npos) << c.name;
    }
}

TEST(MusicXmlSong, TempoRampIsTwoMarksAndARepeatedTempoNone) {
    SongBuilder b;
    TPhrase& p = b.sequencer(0);
    SongBuilder::note(p, 0, 60, 48);
    // The tempo in force is 120, so this mark repeats it, and the count of tempo 120 below expects
    // it to add nothing.
    p.GetCCTrack(5).Add(TCCMoment(0, 96, 120, false, 12, 0, 1));  // the tempo in force
    p.GetCCTrack(5).Add(TCCMoment(1, 192, 120, false, 192, 144, 24));  // 120 to 144 by steps of 24 ticks
    p.GetCCTrack(5).Add(TCCMoment(0, 768, 100, false, 12, 0, 1));
    const std::string xml = musicXmlOfSong(b.song);
    // Counts the occurrences of s in xml, searching again one character after each match.
    auto count = [&xml](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = xml.find(s); at != std::string::npos; at = xml.find(s, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<metronome>"), 4u);  // 120 at the start, the ramp's first and last step, 100
    EXPECT_EQ(count("<words>accel.</words>"), 1u);
    EXPECT_EQ(count("<sound tempo="), 10u);  // every step still sounds: 120, eight steps from 123 to 144, 100
    EXPECT_EQ(count("<sound tempo=\"120\""), 1u);
    // The ramp covers 192 ticks in steps of 24, so eight steps rise by 3 each. They go from 123 at
    // tick 216, inside measure 2, to 144 at tick 384, the start of measure 3. The accel. words
    // follow the first step's metronome in the same direction.
    EXPECT_NE(measureOf(xml, 1, 2).find("<per-minute>123</per-minute></metronome></direction-type><direction-type><words>accel.</words>"), std::string::npos);
    EXPECT_NE(measureOf(xml, 1, 3).find("<per-minute>144</per-minute>"), std::string::npos);
    // The 100 at tick 768 lands at the start of measure 5, since four 192-tick measures end there.
    EXPECT_NE(measureOf(xml, 1, 5).find("<per-minute>100</per-minute>"), std::string::npos);
    EXPECT_TRUE(wellFormed(xml, "tempo"));
}

// Each case's key is given to tone i and played at i times 48 ticks, so every note has its own
// instrument id: the key plus one. That note's element is then cut out and checked for its display
// position and notehead.
TEST(MusicXmlSong, DrumsSitOnTheDrumSetPositionsWithTheirNoteheads) {
    struct Case {
        int key;
        const char* written;  // unpitched, then what follows the type
        const char* notehead;
        const char* name;
    };
    const std::vector<Case> cases = {
        {35, "<display-step>F</display-step><display-octave>4</display-octave>", nullptr, "Acoustic Bass Drum"},  // bottom space
        {36, "<display-step>F</display-step><display-octave>4</display-octave>", nullptr, "Bass Drum 1"},
        {38, "<display-step>C</display-step><display-octave>5</display-octave>", nullptr, "Acoustic Snare"},  // third space
        {37, "<display-step>C</display-step><display-octave>5</display-octave>", "x", "Side Stick"},
        {42, "<display-step>G</display-step><display-octave>5</display-octave>", "x", "Closed Hi-Hat"},  // above the staff
        {46, "<display-step>G</display-step><display-octave>5</display-octave>", "circle-x", "Open Hi-Hat"},
        {44, "<display-step>D</display-step><display-octave>4</display-octave>", "x", "Pedal Hi-Hat"},
        {49, "<display-step>A</display-step><display-octave>5</display-octave>", "x", "Crash Cymbal 1"},
        {51, "<display-step>F</display-step><display-octave>5</display-octave>", "x", "Ride Cymbal 1"},
        {41, "<display-step>G</display-step><display-octave>4</display-octave>", nullptr, "Low Floor Tom"},
        {43, "<display-step>A</display-step><display-octave>4</display-octave>", nullptr, "High Floor Tom"},
        {48, "<display-step>E</display-step><display-octave>5</display-octave>", nullptr, "Hi-Mid Tom"},
        {20, "<display-step>G</display-step><display-octave>4</display-octave>", nullptr, nullptr},  // outside the set: by letter
    };
    SongBuilder b;
    TPhrase& drums = b.phrase(1000);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TRhythmTone tone = drums.GetRhythmTones().getTone(static_cast<int>(i));
        tone.noteNumber = static_cast<uint8_t>(cases[i].key);
        drums.GetRhythmTones().setTone(static_cast<int>(i), tone);
        SongBuilder::note(drums, static_cast<int>(i) * 48, static_cast<int>(i), 48);
    }
    b.rhythm(9, {{0, 0}}, "Drums");
    const std::string xml = musicXmlOfSong(b.song);
    for (const Case& c : cases) {
        // P1 here, because the drum phrase is the song's only part.
        const std::string id = "P1-I" + std::to_string(c.key + 1);
        const std::size_t at = xml.find("<instrument id=\"" + id + "\"/>");
        ASSERT_NE(at, std::string::npos) << c.key;
        // The note runs from the last "<note" before the instrument tag to its "</note>", so the
        // checks see that note alone.
        const std::size_t noteStart = xml.rfind("<note", at);
        const std::string note = xml.substr(noteStart, xml.find("</note>", at) - noteStart);
        EXPECT_NE(note.find(std::string("<unpitched>") + c.written + "</unpitched>"), std::string::npos) << c.key << ": " << note;
        // A null notehead means the note must carry no notehead element at all.
        if (c.notehead) {
            EXPECT_NE(note.find(std::string("<notehead>") + c.notehead + "</notehead>"), std::string::npos) << c.key;
        } else {
            EXPECT_EQ(note.find("<notehead>"), std::string::npos) << c.key;
        }
        // Key 20 has no name in its case, so only its written position is checked.
        if (c.name) EXPECT_NE(xml.find("<score-instrument id=\"" + id + "\"><instrument-name>" + c.name + "</instrument-name>"), std::string::npos) << c.key;
    }
    EXPECT_TRUE(wellFormed(xml, "drums"));
}

// Twenty-six 4/4 measures of 8 eighths each hold chord id n on root C at the start of measure n+1,
// so the kinds list is indexed by chord id.
TEST(MusicXmlSong, EachChordKindWithItsDegrees) {
    SongBuilder b;
    b.song.clearMeasures();
    for (int m = 0; m < 26; ++m) b.song.addMeasure(TMeasure(1));
    b.song.setLength(b.song.getTotalEighths());
    for (int id = 0; id < 26; ++id) b.chordAt(8 * id, id, 0);
    // Entries ending in "</harmony>" also prove that no degree element follows. Ids 24 and 25
    // expect the same text as ids 12 and 13.
    const std::vector<std::string> kinds = {
        "<kind text=\"M7+5\">major-seventh</kind><degree><degree-value>5</degree-value><degree-alter>1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"M7-5\">major-seventh</kind><degree><degree-value>5</degree-value><degree-alter>-1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"M7sus4\">major-seventh</kind><degree><degree-value>3</degree-value><degree-alter>0</degree-alter><degree-type>subtract</degree-type></degree><degree><degree-value>4</degree-value><degree-alter>0</degree-alter><degree-type>add</degree-type></degree>",
        "<kind text=\"M7\">major-seventh</kind></harmony>",
        "<kind text=\"7+5\">augmented-seventh</kind></harmony>",
        "<kind text=\"7-5\">dominant</kind><degree><degree-value>5</degree-value><degree-alter>-1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"7sus4\">dominant</kind><degree><degree-value>3</degree-value><degree-alter>0</degree-alter><degree-type>subtract</degree-type></degree><degree><degree-value>4</degree-value><degree-alter>0</degree-alter><degree-type>add</degree-type></degree>",
        "<kind text=\"7\">dominant</kind></harmony>",
        "<kind text=\"6\">major-sixth</kind></harmony>",
        "<kind text=\"+5\">augmented</kind></harmony>",
        "<kind text=\"-5\">major</kind><degree><degree-value>5</degree-value><degree-alter>-1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"sus4\">suspended-fourth</kind></harmony>",
        "<kind text=\"\">major</kind></harmony>",
        "<kind text=\"m\">minor</kind></harmony>",
        "<kind text=\"m+5\">minor</kind><degree><degree-value>5</degree-value><degree-alter>1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"m6\">minor-sixth</kind></harmony>",
        "<kind text=\"m7\">minor-seventh</kind></harmony>",
        "<kind text=\"m7-5\">half-diminished</kind></harmony>",
        "<kind text=\"m7+5\">minor-seventh</kind><degree><degree-value>5</degree-value><degree-alter>1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"mM7\">major-minor</kind></harmony>",
        "<kind text=\"mM7-5\">major-minor</kind><degree><degree-value>5</degree-value><degree-alter>-1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"mM7+5\">major-minor</kind><degree><degree-value>5</degree-value><degree-alter>1</degree-alter><degree-type>alter</degree-type></degree>",
        "<kind text=\"dim\">diminished</kind></harmony>",
        "<kind text=\"dim7\">diminished-seventh</kind></harmony>",
        "<kind text=\"\">major</kind></harmony>",
        "<kind text=\"m\">minor</kind></harmony>",
    };
    const std::string xml = musicXmlOfSong(b.song);
    for (int id = 0; id < 26; ++id) {
        EXPECT_NE(measureOf(xml, 1, id + 1).find("<harmony><root><root-step>C</root-step></root>" + kinds[static_cast<std::size_t>(id)]), std::string::npos)
            << kChordTable[static_cast<std::size_t>(id)].name;
    }
    EXPECT_TRUE(wellFormed(xml, "kinds"));
}

// WriteSongMusicXml returns a value that tests false on success. The written file must then match
// musicXmlOfSong exactly.
TEST(MusicXmlSong, WritesAtomicallyAndReportsAsTheSmfWriter) {
    SongBuilder b;
    SongBuilder::note(b.sequencer(0), 0, 60, 48);
    const std::string path = tempPath("song.musicxml");
    // ASSERT stops the test if writing fails, before the file is read back.
    ASSERT_FALSE(WriteSongMusicXml(path, b.song));
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), musicXmlOfSong(b.song));
    std::remove(path.c_str());

    // A folder that does not exist makes the write fail. The returned report must be set, and must
    // equal the SMF writer's report for the same path.
    const std::string bad = testing::TempDir() + "no_such_folder/song.musicxml";
    const auto why = WriteSongMusicXml(bad, b.song);
    ASSERT_TRUE(why);
    EXPECT_EQ(why, WriteSongSmf(bad, b.song));
}

}  // namespace
