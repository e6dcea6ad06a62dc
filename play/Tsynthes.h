#pragma once
// The tone database: what the user's sound modules offer, read at start-up from the text files in
// the Tones folder beside the program. One melodic tone file (.QVMelTon) per sound module, any
// number of rhythm kit files (.QVRhyTon), and Init.QVRhySet with the rhythm tones a new rhythm
// phrase starts with. Unreadable files are reported through the notice seam; nothing is thrown.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Trhythmtone.h"
#include "model/Ttonelookup.h"

// The tone a phrase names. The tone dialog starts from these values and may change all four.
struct TToneChoice {
    std::string toneName;
    int8_t programNumber = 0;
    uint8_t bankLSB = 0;
    uint8_t bankMSB = 0;
};

struct TMelodyTone {
    uint8_t BankMSB = 0;
    uint8_t BankLSB = 0;
    uint8_t ProgramNumber = 0;
    std::string Name;
};

class TMelodyTonePallet {
public:
    int getToneCount() const { return static_cast<int>(tones_.size()); }
    // Null when the index is out of range.
    const TMelodyTone* getTone(int index) const;
    // The first tone with all three numbers equal (each compared by its low 8 bits), or -1.
    int findTone(int bankMSB, int bankLSB, int programNumber) const;
    void Add(TMelodyTone tone) { tones_.push_back(std::move(tone)); }

private:
    std::vector<TMelodyTone> tones_;
};

struct TRhythmKit {
    uint8_t BankMSB = 0;
    uint8_t BankLSB = 0;
    uint8_t ProgramNumber = 0;
    std::string Name;
    std::vector<TRhythmTone> Tones;  // in file order
};

class TRhythmKitPallet {
public:
    int getKitCount() const { return static_cast<int>(kits_.size()); }
    // Null when the index is out of range.
    const TRhythmKit* getKit(int index) const;
    TRhythmKit& Add(TRhythmKit kit);

private:
    std::vector<std::unique_ptr<TRhythmKit>> kits_;
};

// One sound module.
struct TSynth {
    std::string Name;
    TMelodyTonePallet MelodyTones;
    TRhythmKitPallet RhythmKits;
};

class TSynthes : public TToneLookup {
public:
    static constexpr const char* MelTonPattern = ".QVMelTon";
    static constexpr const char* RhyTonPattern = ".QVRhyTon";
    static constexpr const char* RhySetName = "Init.QVRhySet";

    // An empty database; the Load operations fill it.
    TSynthes() = default;
    // Builds the database from a folder: every *.QVMelTon, then (when at least one module was
    // read) every *.QVRhyTon, each kind in the order of the file names. Without any module it
    // holds the single module "Unknown" with tones 音色000番 to 音色127番.
    explicit TSynthes(const std::string& folder);
    virtual ~TSynthes() = default;
    TSynthes(const TSynthes&) = delete;
    TSynthes& operator=(const TSynthes&) = delete;

    // The Tones folder beside the running program when there is one, else the installed one
    // (share/quintavard/Tones beside the program's bin folder), ending in "/". Without either,
    // the folder beside the program, so that what cannot be read is named there.
    static std::string DefaultFolder();
    // The same choice for a given program folder.
    static std::string FolderFor(const std::string& programFolder);

    int getSynthCount() const { return static_cast<int>(synths_.size()); }
    // Null when the list is empty or the index is out of range.
    const TSynth* getSynth(int index) const;
    // The first module whose name equals the text exactly, or -1.
    int findSynth(const std::string& name) const;

    // Each reads one file into the database; the stream forms read text already opened (the
    // name is the one shown in messages).
    void LoadMelTon(const std::string& path);
    void LoadMelTon(std::istream& in, const std::string& fileName);
    void LoadRhyTon(const std::string& path);
    void LoadRhyTon(std::istream& in, const std::string& fileName);

    // Fills entries of a rhythm set from an Init.QVRhySet file; unfilled entries keep their value.
    static void LoadRhySet(TRhythmSet& set, const std::string& path);
    static void LoadRhySet(TRhythmSet& set, std::istream& in, const std::string& fileName);

    // The tone of a phrase is named by the first module.
    std::optional<std::string> FindToneName(int bankMSB, int bankLSB, int programNumber) const override;

private:
    TSynth& AddSynth(std::string name);
    void AddUnknownSynth();

    std::vector<std::unique_ptr<TSynth>> synths_;
};
