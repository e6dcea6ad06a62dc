/*
 * Renders a phrase as newline-separated "label value" lines, so tests can compare two dumps as
 * strings and report the first line that differs. Settings come first, then the scene and
 * rhythm-tone lines, and last one line per note and per CC moment in track order.
 */
#pragma once
// Every field of a phrase as text, one per line, so that tests can compare whole phrases and
// show the first field that differs.
#include <sstream>
#include <string>

#include "model/Tphrase.h"

inline std::string DumpPhrase(const TPhrase& p) {
    std::ostringstream o;
    // The int() casts make one-byte fields print as numbers rather than characters.
    o << "InitValEnable " << p.GetInitValEnable() << "\nBankMSB " << int(p.GetBankMSB())
      << "\nBankLSB " << int(p.GetBankLSB()) << "\nProgramNumber " << int(p.GetProgramNumber())
      << "\nToneName " << p.GetToneName() << "\nVolume " << int(p.GetVolume())
      << "\nExpression " << int(p.GetExpression()) << "\nPanpot " << int(p.GetPanpot())
      << "\nReverb " << int(p.GetReverb()) << "\nChorus " << int(p.GetChorus()) << '\n';
    for (int i = 0; i < TRhythmInitVal::EDPropertyCount; ++i) o << "ED" << i << ' ' << p.GetEDProperty(i) << '\n';
    o << "RollHeight " << p.GetRollHeight() << "\nPitchBendSense " << int(p.GetPitchBendSense())
      << "\nPitchBend " << p.GetPitchBend() << "\nModuration " << int(p.GetModuration())
      << "\nHarmonicContent " << int(p.GetHarmonicContent()) << "\nBrightness " << int(p.GetBrightness())
      << "\nMonophonic " << int(p.GetMonophonic()) << "\nPortamento " << int(p.GetPortamento())
      << "\nPortamentoTime " << int(p.GetPortamentoTime()) << "\nAttackTime " << int(p.GetAttackTime())
      << "\nReleaseTime " << int(p.GetReleaseTime()) << "\nName " << p.GetName() << "\nTimes "
      << int(p.GetNumerator()) << '/' << int(p.GetDenominator()) << "\nMode " << int(p.GetMode())
      << "\nOctave " << int(p.GetOctave()) << "\nMeasureCnt " << p.GetMeasureCnt() << "\nTestTempo "
      << p.GetTestTempo() << "\nLoop " << p.GetLoop() << "\nChdCngNoteDiv " << p.GetChdCngNoteDiv()
      << "\nType " << p.GetType();
    const TScaleScene& s = p.GetScaleScene();
    const TChordScene& c = p.GetChordScene();
    // Palette pointers are printed as addresses, so two dumps agree only when both scenes point at
    // the same table.
    o << "\nScaleScene " << int(s.getID()) << ',' << s.getRootID() << ',' << int(s.getShift()) << ','
      << static_cast<const void*>(s.getPallet()) << "\nChordScene " << int(c.getID()) << ','
      << c.getRootID() << ',' << int(c.getShift()) << ',' << static_cast<const void*>(c.getPallet());
    for (int i = 0; i < TRhythmSet::Count; ++i) {
        const TRhythmTone& t = p.GetRhythmTones().getTone(i);
        o << "\nRhythmTone " << i << ' ' << int(t.noteNumber) << ' ' << t.name;
    }
    // Selection is part of the dump, marked " sel", so a selected note and an unselected one
    // differ.
    for (const TNote& n : p.GetNoteTrack())
        o << "\nNote " << n.position << ',' << int(n.row) << ',' << n.length << ',' << int(n.velocity)
          << (n.selected ? " sel" : "");
    // CC moments are grouped by kind, and each line leads with its kind index.
    for (int k = 0; k < TPhrase::CCKindCount; ++k)
        for (const TCCMoment& m : p.GetCCTrack(k))
            o << "\nCC " << k << ' ' << m.type << ',' << m.position << ',' << m.value << ',' << m.length
              << ',' << m.endValue << ',' << m.interval << (m.selected ? " sel" : "");
    return o.str();
}
