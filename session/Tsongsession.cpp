/*
 * Holds the single song together with its history, file path, tone database and registered views.
 * Every replacement of the song (new, open, import) ends in Replaced, which clears the history and
 * tells the views. Edits go through Change, which notes the sequencer track each view shows, runs
 * the change, then finds that track again and tells the view if it moved or left. An import builds
 * a separate song, adopts it, and records the chosen degree conversions as undoable commands in
 * the new history.
 */
#include "session/Tsongsession.h"

#include <algorithm>

#include "exchange/Tmusicxmlimport.h"
#include "model/Tqverr.h"
#include "play/Tsynthes.h"
#include "song/Tsong.h"
#include "song/Tstartup.h"

std::vector<TSmfImportTrack> SmfImportTracks(const TSong& song) {
    std::vector<TSmfImportTrack> tracks;
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& track = *song.getSequencerTrack(i);
        // The note count is that of the track's phrase's note track.
        tracks.push_back({track.GetName(), track.GetChannel(), track.GetPhrase()->GetNoteTrack().Count()});
    }
    return tracks;
}

TSongSession::TSongSession(TMidiOut& port)
    : port_(port), song_(NewSong()), tones_(std::make_unique<TSynthes>()), readFile_(ReadSongFileBytes) {
    history_.SetOnChange([this] {
        // Iterating over a copy keeps the loop valid if a view adds or removes itself while
        // handling the call.
        for (TSessionView* view : std::vector<TSessionView*>(views_)) view->HistoryChanged();
    });
}

TSongSession::~TSongSession() {
    // The callback is cleared first, so the Clear below does not call views while the session is
    // being destroyed.
    history_.SetOnChange(nullptr);
    history_.Clear();
}

std::optional<std::string> TSongSession::LoadTones(const std::string& folder) {
    // The tone lists are replaced before the rhythm set is read, so a failing rhythm set still
    // leaves the new lists in place; its error comes back as a message instead of being thrown.
    tones_ = std::make_unique<TSynthes>(folder);
    try {
        TSynthes::LoadRhySet(rhythmSet_, folder + TSynthes::RhySetName);
    } catch (const TQvErr& e) {
        return e.Message();
    }
    return std::nullopt;
}

TSynthes& TSongSession::ToneDatabase() { return *tones_; }

const TToneLookup& TSongSession::Tones() const { return *tones_; }

void TSongSession::AddView(TSessionView& view) {
    // A second registration of the same view is ignored.
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) views_.push_back(&view);
}

void TSongSession::RemoveView(TSessionView& view) { std::erase(views_, &view); }

// ---- the song's file ----

void TSongSession::Replaced(const std::string& path) {
    // The history is cleared before the views are told, so views that rebuild on SongReplaced
    // already see an empty history.
    history_.Clear();
    path_ = path;
    for (TSessionView* view : std::vector<TSessionView*>(views_)) view->SongReplaced();
    song_->Notify();
}

void TSongSession::New() {
    {
        // The scope ends the hold before Replaced notifies anyone.
        const TSubject::THold hold(*song_);
        MakeNewSong(*song_);
    }
    Replaced("");
}

void TSongSession::NewStartupSong() {
    {
        const TSubject::THold hold(*song_);
        song_->Clear();
        FillStartupContent(*song_);
    }
    Replaced("");
}

TSessionOpen TSongSession::Open(const std::string& path) {
    TSessionOpen result;
    std::string bytes;
    // A read failure returns before the song is touched.
    if (std::optional<TSongFileNotice> failed = readFile_(path, bytes)) {
        result.error = std::move(failed);
        return result;
    }
    TSongReadResult read;
    {
        const TSubject::THold hold(*song_);
        read = LoadSongBytes(std::move(bytes), *song_, tones_.get());
    }
    // On a load error Replaced is not called, so the path and history stay as they were.
    if (read.error) {
        result.error = std::move(read.error);
        return result;
    }
    // The skipped-lines notice is reported with a successful open, not as an error.
    result.skipped = read.SkippedNotice();
    Replaced(path);
    return result;
}

std::optional<TSongFileNotice> TSongSession::Save(const std::string& path) {
    // On a write failure the path, saved mark and modified flag are left unchanged.
    if (std::optional<TSongFileNotice> failure = WriteSongFile(path, *song_)) return failure;
    path_ = path;
    history_.MarkSaved();
    song_->SetModified(false);
    return std::nullopt;
}

// ---- Standard MIDI Files ----

TSmfPreview TSongSession::ReadSmf(const std::string& path, const TSmfLimits& limits) const {
    TSmfPreview preview;
    TSmfReadResult read = ReadSmfFile(path, limits);
    if (!read.file) {
        preview.error = TSongFileNotice{read.error, SongFileErrorCaption};
        return preview;
    }
    // The parsed file is shared and const, so copies of the preview all import the same parse
    // without reading the file again.
    auto file = std::make_shared<const TSmfFile>(std::move(*read.file));
    // The tracks an import makes do not depend on the analysis: listed from a build without it.
    TSmfImportOptions options;
    options.harmony = false;
    options.limits = limits;
    const TSmfImportResult listed = ImportSmfParsed(*file, options, tones_.get());
    if (!listed.song) {
        // An import that fails without its own notice still yields an error, with an empty message
        // under the file-error caption.
        preview.error = listed.error.value_or(TSongFileNotice{"", SongFileErrorCaption});
        return preview;
    }
    preview.tracks = SmfImportTracks(*listed.song);
    preview.file = std::move(file);
    return preview;
}

TSessionImport TSongSession::Import(const TSmfPreview& preview, const TSmfImportChoice& choice) {
    if (!preview.file) {
        TSessionImport result;
        result.error = preview.error.value_or(TSongFileNotice{"", SongFileErrorCaption});
        return result;
    }
    TSmfImportOptions options;
    options.harmony = choice.harmony;
    options.chords = choice.chords;
    TSmfImportResult built = ImportSmfParsed(*preview.file, options, tones_.get());
    if (!built.song) {
        TSessionImport result;
        result.error = built.error.value_or(TSongFileNotice{"", SongFileErrorCaption});
        return result;
    }
    // The report text is passed on only when the result says it needs reporting.
    return TakeImported(*built.song, built.ReportNotice() ? built.report.Text() : std::string(), choice);
}

TScorePreview TSongSession::ReadScore(const std::string& path) const {
    TScorePreview preview;
    TMusicXmlImportResult built = ImportMusicXmlFile(path, tones_.get());
    if (!built.song) {
        preview.error = built.error.value_or(TSongFileNotice{"", SongFileErrorCaption});
        return preview;
    }
    if (built.ReportNotice()) preview.report = built.report.Text();
    preview.tracks = SmfImportTracks(*built.song);
    preview.song = std::move(built.song);
    return preview;
}

TSessionImport TSongSession::ImportScore(TScorePreview& preview, const TSmfImportChoice& choice) {
    if (!preview.song) {
        TSessionImport result;
        result.error = preview.error.value_or(TSongFileNotice{"", SongFileErrorCaption});
        return result;
    }
    TSessionImport result = TakeImported(*preview.song, preview.report, choice);
    // The preview's song has been adopted, so it is released and the same preview cannot be
    // imported twice.
    preview.song.reset();
    return result;
}

TSessionImport TSongSession::TakeImported(TSong& built, const std::string& report, const TSmfImportChoice& choice) {
    TSessionImport result;
    {
        const TSubject::THold hold(*song_);
        song_->Adopt(built);
        // The adopted song is marked modified.
        song_->SetModified(true);
    }
    // Replaced clears the history here, so the conversions below become the first entries of the
    // new history.
    Replaced("");

    // The conversions are commands of the new song's history: each can be undone.
    std::string converted;
    for (const int track : choice.degreeTracks) {
        // Track numbers outside the new song are skipped without a message.
        if (track < 0 || track >= song_->getSequencerTrackCount()) continue;
        try {
            auto command = std::make_unique<TCmdDegree>(song_.get(), track, choice.mode);
            // The reference is taken before ownership passes to Record; the counts are read after
            // Record has executed the command.
            TCmdDegree& done = *command;
            Record(std::move(command));
            result.convertedMeasures += done.ConvertedSegments();
            converted += "\nトラック「" + song_->getSequencerTrack(track)->GetName() + "」: " +
                         std::to_string(done.ConvertedSegments()) + "小節を度数に変換しました";
            if (done.KeptSegments() > 0) converted += "（" + std::to_string(done.KeptSegments()) + "小節はそのまま）";
            converted += "。";
        } catch (const TQvErr& error) {
            // A failing conversion records nothing; its message joins the report and the remaining
            // tracks are still tried.
            converted += "\n" + error.Message();
        }
    }
    // Built from another program's file: modified until saved, whatever is undone.
    history_.LoseSavedMark();
    // With no import report and no conversions the report stays empty.
    if (!report.empty() || !converted.empty()) result.report = report + converted;
    return result;
}

// ---- changes ----

void TSongSession::Change(const std::function<void()>& change) {
    // The sequencer track each view shows, found again after the change.
    std::vector<std::pair<TSessionView*, const TSequencerTrack*>> shown;
    for (TSessionView* view : views_) {
        // A view that shows no sequencer phrase gives an index outside the track range and is left
        // out.
        const int index = view->ShownPhraseNumber() - TSong::kSequenceBase;
        if (index >= 0 && index < song_->getSequencerTrackCount()) shown.emplace_back(view, song_->getSequencerTrack(index));
    }
    change();
    for (const auto& [view, track] : shown) {
        // Views removed during the change are not told.
        if (std::find(views_.begin(), views_.end(), view) == views_.end()) continue;
        // Only compared: a track out of the song is held by a command, or gone.
        const int index = song_->indexOfSequencerTrack(track);
        if (index < 0) {
            view->PhraseLeft();
            continue;
        }
        // A renumbered phrase is told its new number before PhraseMayHaveChanged.
        if (view->ShownPhraseNumber() != TSong::kSequenceBase + index) view->PhraseRenumbered(TSong::kSequenceBase + index);
        view->PhraseMayHaveChanged();
    }
}

void TSongSession::Record(std::unique_ptr<TCommand> command) {
    // A TQvErr from the command leaves Change before the pass over the views, so no view is told.
    Change([&] { history_.Record(std::move(command)); });
}

void TSongSession::Undo() {
    Change([&] { history_.Undo(); });
}

void TSongSession::Redo() {
    Change([&] { history_.Redo(); });
}

bool TSongSession::SettleViews() {
    // The first view that cancels stops the asking; later views are not asked.
    for (TSessionView* view : std::vector<TSessionView*>(views_))
        if (!view->SettleBeforeTimeChange()) return false;
    return true;
}

bool TSongSession::AskPhraseLeaving(int number) {
    for (TSessionView* view : std::vector<TSessionView*>(views_))
        if (view->ShownPhraseNumber() == number && !view->PhraseLeaving(number)) return false;
    return true;
}

// ---- what plays ----

TSongEvents TSongSession::Events(const TPlayRequest& request) const { return songRequestEvents(*song_, request); }

// Both builds are delegated to the song request functions, reading the song without changing it.
TPlayList TSongSession::PlayList(const TPlayRequest& request) const { return songRequestPlayList(*song_, request); }
