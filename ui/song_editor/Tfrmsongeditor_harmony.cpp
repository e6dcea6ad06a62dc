// Harmony in the song editor: "調号に合わせた表記" in the View menu (names spelled in the key in
// force, kept between runs), chords typed on the chord row and "コード付け(&H)..." in the Edit menu
// (Tsechordcmd.*), and what the palettes ask about them.
#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "song/Tsong.h"
#include "ui/common/Tkeptsettings.h"
#include "ui/common/Tscenetext.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/song_editor/Tfrmsongeditor.h"
#include "ui/song_editor/Tsechordcmd.h"
#include "ui/song_editor/grid/Tsepanebase.h"

void TFrmSongEditor::BuildHarmonyControls(const std::string& settingsFile) {
    settings_ = std::make_unique<TKeptSettings>(settingsFile);
    chordCmd_ = new TSEChordCmd(*this, this);

    MitHarmonize = new QAction(QStringLiteral("コード付け(&H)..."), MitEdit);
    MitHarmonize->setObjectName(QStringLiteral("MitHarmonize"));
    // After Transpose: both act on the range, or on the whole song without one.
    const QList<QAction*> items = MitEdit->actions();
    const qsizetype transpose = items.indexOf(MitTranspose);
    MitEdit->insertAction(transpose >= 0 && transpose + 1 < items.size() ? items.at(transpose + 1) : nullptr, MitHarmonize);
    connect(MitHarmonize, &QAction::triggered, this, [this] { chordCmd_->Harmonize(); });

    MitView->addSeparator();
    MitSpellInKey = MitView->addAction(QStringLiteral("調号に合わせた表記"));
    MitSpellInKey->setObjectName(QStringLiteral("MitSpellInKey"));
    MitSpellInKey->setCheckable(true);
    MitSpellInKey->setChecked(settings_->Bool(kKeptSpellInKey, false));
    grid_->SetSpellInKey(MitSpellInKey->isChecked());
    connect(MitSpellInKey, &QAction::triggered, this, &TFrmSongEditor::MitSpellInKeyClick);
}

void TFrmSongEditor::MitSpellInKeyClick() {
    // The item is checkable: the click has already toggled its mark.
    const bool on = MitSpellInKey->isChecked();
    settings_->SetBool(kKeptSpellInKey, on);
    grid_->SetSpellInKey(on);
    RepaintGrid();
    RepaintPalettes();
    ShowSceneName(grid_->GetCursorKind(), grid_->GetCursorIndex(), grid_->GetCursorStep());
}

bool TFrmSongEditor::SpellInKey() const { return grid_ && grid_->GetSpellInKey(); }

std::vector<TChordChoice> TFrmSongEditor::ChordSuggestionsAt(int step) const {
    return TSEChordCmd::SuggestionsAt(session_.History(), step);
}

const TScaleScene& TFrmSongEditor::KeyAtCursor() const { return session_.Song().getScaleInForce(GetCursorStep()); }
