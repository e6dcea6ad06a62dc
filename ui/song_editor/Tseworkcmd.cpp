/*
 * Handles the song editor grid's tempo row, its mute and solo boxes, and the arranger and rhythm
 * scenes. It covers keys, clicks, double clicks, the scene popup menu, dropping phrase list
 * entries onto tracks, and the status text naming the scene at a step. Each entry point first maps
 * the paint-box point through the grid's HitTest to a row kind, track index and step, and places
 * the cursor where the edit applies. Every edit is built as a command and passed through Record,
 * which hands it to the grid owner's recorder and repaints the grid. The popup menu is owned here
 * and replaced on each right click.
 */
#include "ui/song_editor/Tseworkcmd.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <memory>

#include "model/Globalvalue.h"
#include "model/Tqverr.h"
#include "platform/Tdecimal.h"
#include "play/Tsongevents.h"
#include "session/Tsongsession.h"
#include "song/Tcmdsong.h"
#include "song/Tcmdtempo.h"
#include "song/Tsong.h"
#include "ui/common/Tdialogs.h"
#include "ui/common/Tscenetext.h"
#include "ui/song_editor/Tsestructowner.h"
#include "ui/song_editor/grid/Tsegridowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {

// Caption of the message boxes shown here.
constexpr const char* kCaption = "クインタバード";

// Track rows are the contiguous kinds from sequencer to rhythm; KindOfRow relies on TTrackKind
// following the same order, so kSEKindSequencer maps to kind 0.
bool IsTrackRow(int kind) { return kind >= kSEKindSequencer && kind <= kSEKindRhythm; }
TTrackKind KindOfRow(int kind) { return static_cast<TTrackKind>(kind - kSEKindSequencer); }

// The step of the scene in force at `step` on a scene track (the last placed at or before it), or -1.
template <class TTrack>
int SceneStepAt(const TTrack& track, int step)
{
    // A step past the track's end starts the search at its last step; a track with no steps skips
    // the loop and answers -1.
    for (int s = std::min(step, track.GetStepCount() - 1); s >= 0; --s) {
        if (track.GetScene(s) != nullptr) return s;
    }
    return -1;
}

// Same search as SceneStepAt for the scale and chord progressions, whose accessors are named
// differently.
template <class TProgress>
int ProgressSceneStepAt(const TProgress& progress, int step)
{
    for (int s = std::min(step, progress.getStepCount() - 1); s >= 0; --s) {
        if (progress.getSceneAt(s) != nullptr) return s;
    }
    return -1;
}

}  // namespace

TSEWorkCmd::TSEWorkCmd(TSEStructOwner& window, TSEGridOwner& recorder, QObject* parent)
    : QObject(parent), window_(window), recorder_(recorder)
{
}

TSEWorkCmd::~TSEWorkCmd() { delete popup_; }

TSong& TSEWorkCmd::Song() const { return window_.Session().Song(); }

// Every command from this class goes through here, so the grid is repainted after each one.
void TSEWorkCmd::Record(std::unique_ptr<TCommand> command)
{
    recorder_.RecordSongCommand(std::move(command));
    window_.RepaintGrid();
}

// ---- keys and mouse ----

bool TSEWorkCmd::KeyDown(TVclKey key, TShiftState shift)
{
    // Only unmodified keys are taken; any key with Ctrl, Shift or Alt answers false and is left to
    // other handlers.
    const bool plain = !shift.Contains(ssCtrl) && !shift.Contains(ssShift) && !shift.Contains(ssAlt);
    if (!plain) return false;
    const TSEPaneBase& grid = window_.Grid();
    const int row = grid.GetCursorKind();
    // On the tempo row, Enter edits and Delete or Backspace removes the tempo at the cursor; any
    // other key there answers false.
    if (row == kSEKindTempo) {
        if (key == VK_RETURN) {
            EditTempoAtCursor();
        } else if (key == VK_DELETE || key == VK_BACK) {
            RemoveTempoAtCursor();
        } else {
            return false;
        }
        return true;
    }
    if (IsTrackRow(row) && (key == 'M' || key == 'S')) {
        ToggleAtCursor(key == 'M' ? TCmdTrkListen::Mute : TCmdTrkListen::Solo);
        return true;
    }
    return false;
}

bool TSEWorkCmd::ClickAt(int x, int y)
{
    // Only the mute and solo boxes react to a single click, and only on rows with an existing
    // track, so a box past the last track is ignored.
    const TSEHit hit = window_.Grid().HitTest(x, y);
    if (!IsTrackRow(hit.kind) || hit.index < 0) return false;
    if (hit.result != TSEHitResult::MuteBox && hit.result != TSEHitResult::SoloBox) return false;
    if (hit.index >= Song().getTrackCount(KindOfRow(hit.kind))) return false;
    Record(std::make_unique<TCmdTrkListen>(&Song(), KindOfRow(hit.kind), hit.index,
                                           hit.result == TSEHitResult::MuteBox ? TCmdTrkListen::Mute : TCmdTrkListen::Solo));
    return true;
}

bool TSEWorkCmd::DoubleClickAt(int x, int y)
{
    TSEPaneBase& grid = window_.Grid();
    const TSEHit hit = grid.HitTest(x, y);
    // The tempo row has one line, so the cursor goes to index 0 at the clicked step before the
    // editor opens.
    if (hit.kind != kSEKindTempo || hit.result != TSEHitResult::Data) return false;
    grid.PlaceCursor(kSEKindTempo, 0, hit.step);
    EditTempoAtCursor();
    return true;
}

bool TSEWorkCmd::ContextMenuAt(int x, int y, const QPoint& globalPos)
{
    TSEPaneBase& grid = window_.Grid();
    const TSEHit hit = grid.HitTest(x, y);
    // The menu appears only over an arranger or rhythm cell covered by a scene. The scene's own
    // step is captured: with a scene placed at step 4, a right click at step 7 offers to delete
    // the scene at step 4.
    if (hit.result != TSEHitResult::Data || (hit.kind != kSEKindArranger && hit.kind != kSEKindRhythm)) return false;
    if (hit.index < 0 || hit.index >= Song().getTrackCount(KindOfRow(hit.kind))) return false;
    int sceneStep = -1;
    if (hit.kind == kSEKindArranger) {
        sceneStep = SceneStepAt(*Song().getArrangerTrack(hit.index), hit.step);
    } else {
        sceneStep = SceneStepAt(*Song().getRhythmTrack(hit.index), hit.step);
    }
    if (sceneStep < 0) return false;
    grid.PlaceCursor(hit.kind, hit.index, hit.step);
    window_.RepaintGrid();
    // The previous menu is deleted before the new one is built.
    delete popup_;
    popup_ = new QMenu(&window_.MenuParent());
    popup_->setObjectName(QStringLiteral("PopScene"));
    QAction* remove = popup_->addAction(QStringLiteral("削除(&D)"));
    remove->setObjectName(QStringLiteral("MitSceneRemove"));
    const int kind = hit.kind, index = hit.index;
    connect(remove, &QAction::triggered, this, [this, kind, index, sceneStep] { RemoveScene(kind, index, sceneStep); });
    popup_->popup(globalPos);
    return true;
}

// ---- dropping phrase list entries ----

int TSEWorkCmd::DraggedPhraseNumber(const QMimeData& data)
{
    // The payload is the phrase number as Latin-1 decimal text; a missing format or text that does
    // not parse gives -1.
    const QString format = QString::fromLatin1(kSEPhraseNumberMime);
    if (!data.hasFormat(format)) return -1;
    bool ok = false;
    const int number = QString::fromLatin1(data.data(format)).toInt(&ok);
    return ok ? number : -1;
}

bool TSEWorkCmd::CanDropAt(int x, int y, int phraseNumber) const
{
    const TSEHit hit = window_.Grid().HitTest(x, y);
    if (hit.result != TSEHitResult::Data || hit.index < 0 || hit.step < 0) return false;
    // Arranger tracks accept library phrases and rhythm tracks accept rhythm phrases, each only on
    // an existing track.
    if (hit.kind == kSEKindArranger) return TSong::IsLibraryPhrase(phraseNumber) && hit.index < Song().getArrangerTrackCount();
    if (hit.kind == kSEKindRhythm) return TSong::IsRhythmPhrase(phraseNumber) && hit.index < Song().getRhythmTrackCount();
    return false;
}

bool TSEWorkCmd::DropAt(int x, int y, int phraseNumber)
{
    if (!CanDropAt(x, y, phraseNumber)) return false;
    TSEPaneBase& grid = window_.Grid();
    // CanDropAt has already accepted the point, so this hit is on an arranger or rhythm data cell.
    const TSEHit hit = grid.HitTest(x, y);
    grid.PlaceCursor(hit.kind, hit.index, hit.step);
    if (hit.kind == kSEKindArranger) {
        const TArrangeScene scene(static_cast<uint8_t>(phraseNumber));
        Record(std::make_unique<TCmdArrCngPhr>(&Song(), hit.index, hit.step, &scene, ArrangePlaceDescription(phraseNumber)));
    } else {
        // Rhythm phrase numbers are offset by kRhythmBase; the scene stores the index within the
        // rhythm phrases.
        const int index = phraseNumber - TSong::kRhythmBase;
        const TRhythmScene scene(static_cast<uint8_t>(index));
        Record(std::make_unique<TCmdRhyCngPhr>(&Song(), hit.index, hit.step, &scene, RhythmPlaceDescription(index)));
    }
    // The keyboard goes back to the grid after the drop.
    window_.FocusGrid();
    return true;
}

// ---- commands ----

void TSEWorkCmd::EditTempoAtCursor()
{
    const TSEPaneBase& grid = window_.Grid();
    const int step = grid.GetCursorStep();
    // The cell at or past the song's length is the end cell and has no tempo to edit.
    if (step >= grid.SongLength()) return;  // the end cell
    // 120 is used when no change lies at or before the step; otherwise the last qualifying change
    // in the map's order wins.
    int current = 120;
    for (const TTempoChange& c : songTempoMap(Song())) {
        if (c.tick <= step * kTicksPerStep) current = c.tempo;
    }
    std::string text = std::to_string(current);
    for (;;) {
        // The dialog is limited to three characters. After a refusal it is asked again with the
        // text typed last, and a cancel ends the edit with nothing recorded.
        const std::optional<std::string> typed = window_.Dialogs().InputText({"テンポの設定", "テンポ(30～280):", text, 3});
        if (!typed) return;
        const std::optional<int> tempo = DecimalToInt(*typed);
        if (tempo && *tempo >= kTempoMin && *tempo <= kTempoMax) {
            Record(std::make_unique<TCmdTempo>(&Song(), step, *tempo));
            return;
        }
        window_.Dialogs().MessageBox("30～280の数値を入力してください。", kCaption, TMsgButtons::Ok);
        text = *typed;
    }
}

void TSEWorkCmd::RemoveTempoAtCursor()
{
    const TSEPaneBase& grid = window_.Grid();
    if (grid.GetCursorStep() >= grid.SongLength()) return;
    // A tempo of -1 asks for removal; the command is recorded only when Changes() reports an
    // effect, so Delete on a step without a tempo change leaves the history alone.
    auto command = std::make_unique<TCmdTempo>(&Song(), grid.GetCursorStep(), -1);
    if (command->Changes()) Record(std::move(command));
}

void TSEWorkCmd::ToggleAtCursor(TCmdTrkListen::Switch which)
{
    const TSEPaneBase& grid = window_.Grid();
    const int kind = grid.GetCursorKind(), index = grid.GetCursorIndex();
    if (!IsTrackRow(kind) || index < 0 || index >= Song().getTrackCount(KindOfRow(kind))) return;
    Record(std::make_unique<TCmdTrkListen>(&Song(), KindOfRow(kind), index, which));
}

void TSEWorkCmd::RemoveScene(int kind, int index, int step)
{
    // The track and scene are checked again when the menu action fires. Nothing is recorded if the
    // track index is out of range or no scene starts at that step.
    if (kind == kSEKindArranger && index >= 0 && index < Song().getArrangerTrackCount()) {
        if (const TArrangeScene* scene = Song().getArrangerTrack(index)->GetScene(step))
            Record(std::make_unique<TCmdArrCngPhr>(&Song(), index, step, nullptr, ArrangeRemoveDescription(scene->GetPhraseIndex())));
    } else if (kind == kSEKindRhythm && index >= 0 && index < Song().getRhythmTrackCount()) {
        if (const TRhythmScene* scene = Song().getRhythmTrack(index)->GetScene(step))
            Record(std::make_unique<TCmdRhyCngPhr>(&Song(), index, step, nullptr, RhythmRemoveDescription(scene->GetPhraseIndex())));
    }
}

// ---- status ----

std::string TSEWorkCmd::SceneNameAt(int kind, int index, int step) const
{
    const TSong& song = Song();
    const TSEPaneBase& grid = window_.Grid();
    // Steps outside the song give an empty name for every row.
    if (step < 0 || step >= grid.SongLength()) return std::string();
    switch (kind) {
    // The text row shows only the step's own entry, not one carried from an earlier step.
    case kSEKindText: return song.getText(step).value_or(std::string());
    case kSEKindScale: {
        const int s = ProgressSceneStepAt(song.getScaleProgress(), step);
        return s < 0 ? std::string() : ScaleSceneText(*song.getScaleProgress().getSceneAt(s), grid.GetSpellInKey());
    }
    case kSEKindChord: {
        const int s = ProgressSceneStepAt(song.getChordProgress(), step);
        return s < 0 ? std::string()
                     : ChordSceneText(*song.getChordProgress().getSceneAt(s), song.getScaleInForce(s), grid.GetSpellInKey());
    }
    case kSEKindArranger: {
        if (index < 0 || index >= song.getArrangerTrackCount()) return std::string();
        const TArrangerTrack& track = *song.getArrangerTrack(index);
        const int s = SceneStepAt(track, step);
        // Arranger and rhythm names come from the grid's block style for the phrase, the same text
        // the blocks are drawn with.
        return s < 0 ? std::string() : grid.ArrangeBlockStyle(track.GetScene(s)->GetPhraseIndex()).text;
    }
    case kSEKindRhythm: {
        if (index < 0 || index >= song.getRhythmTrackCount()) return std::string();
        const TRhythmTrack& track = *song.getRhythmTrack(index);
        const int s = SceneStepAt(track, step);
        return s < 0 ? std::string() : grid.RhythmBlockStyle(track.GetScene(s)->GetPhraseIndex()).text;
    }
    default: return std::string();
    }
}
