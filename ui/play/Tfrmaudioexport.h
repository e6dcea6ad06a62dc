#pragma once
// "オーディオエクスポート(&W)...": asks for a WAV or FLAC file, then renders offline in a small
// progress window that shows the rendered time against the music's length and has "中止". A
// cancelled or failed render leaves no file (and an old file as it was); a failure is reported as
// the other exports report theirs.
#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "play/Trender.h"
#include "play/Tplayeventtrack.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TDialogs;

class TFrmAudioExport : public QDialog {
public:
    // Renders `list` from startTick into `path` once the window is shown; the window closes
    // itself when the render ends (accepted when done).
    TFrmAudioExport(TPlayList list, int startTick, std::string path, const TRenderFormat& format,
                    QWidget* parent = nullptr);
    // Cancels a render still running and waits for it.
    ~TFrmAudioExport() override;

    const TRenderResult& Result() const { return result_; }

    QLabel* LblTime = nullptr;
    QProgressBar* PrbRender = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the close box cancel as "中止" does

private:
    void ShowProgress(double rendered, double total);
    void Finished(const TRenderResult& result);

    const TPlayList list_;
    const int startTick_;
    const std::string path_;
    const TRenderFormat format_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    TRenderResult result_;
    bool finished_ = false;
};

// The save question of the audio export: WAV or FLAC.
inline constexpr const char* kAudioExportTitle = "オーディオエクスポート";
inline constexpr const char* kAudioExportFilter = "WAVファイル (*.wav)|*.wav|FLACファイル (*.flac)|*.flac";

// Asks for the file (and before replacing one), renders `build()` from startTick at 44,100 samples
// a second, 16 bits, in the container the file's extension names. Answers the path written, or
// nothing when cancelled or failed (a failure is shown with its reason).
std::optional<std::string> ExportAudio(TDialogs& dialogs, QWidget* parent, const std::function<TPlayList()>& build,
                                       int startTick);
