/*
 * Renders a play list offline into an audio file while a small modal window shows progress. The
 * render starts on a worker thread at the first show. Its progress and its result are posted back
 * as queued calls, so the label and bar change on the window's own thread. The cancel button,
 * reject and the destructor all share one atomic cancel flag; Finished joins the worker, keeps the
 * result and closes the window. ExportAudio wraps this in the shared save question and picks the
 * container from the file's extension.
 */
#include "ui/play/Tfrmaudioexport.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "model/Tqverr.h"
#include "ui/common/Tdialogs.h"
#include "ui/play/Texportcmd.h"

namespace {

// Shows whole seconds as minutes and two-digit seconds, and negative times as 0:00; for example,
// 125.7 gives 2:05.
QString Clock(double seconds) {
    const int s = static_cast<int>(std::floor(std::max(0.0, seconds)));
    return QString::asprintf("%d:%02d", s / 60, s % 60);
}

}  // namespace

TFrmAudioExport::TFrmAudioExport(TPlayList list, int startTick, std::string path, const TRenderFormat& format,
                                 QWidget* parent)
    : QDialog(parent), list_(std::move(list)), startTick_(startTick), path_(std::move(path)), format_(format) {
    setObjectName(QStringLiteral("FrmAudioExport"));
    setWindowTitle(QString::fromUtf8(kAudioExportTitle));
    setFixedSize(320, 104);
    LblTime = new QLabel(this);
    LblTime->setObjectName(QStringLiteral("LblTime"));
    LblTime->setGeometry(12, 10, 296, 18);
    PrbRender = new QProgressBar(this);
    PrbRender->setObjectName(QStringLiteral("PrbRender"));
    PrbRender->setGeometry(12, 34, 296, 20);
    // The bar counts thousandths of the total, which is why ShowProgress scales the rendered
    // fraction by 1000.
    PrbRender->setRange(0, 1000);
    PrbRender->setValue(0);
    BtnCancel = new QPushButton(QStringLiteral("中止"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(120, 66, 80, 26);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { cancel_ = true; });
    ShowProgress(0, 0);
}

TFrmAudioExport::~TFrmAudioExport() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void TFrmAudioExport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show, while the render runs or after it has ended, starts no second render.
    if (worker_.joinable() || finished_) return;
    // The render runs beside the event loop; progress and the end come back through it. The window
    // outlives the thread (its destructor joins), so the queued calls reach a live window.
    worker_ = std::thread([this] {
        TRenderControl control;
        control.cancel = &cancel_;
        control.progress = [this](double rendered, double total) {
            QMetaObject::invokeMethod(this, [this, rendered, total] { ShowProgress(rendered, total); },
                                      Qt::QueuedConnection);
        };
        const TRenderResult result = RenderAudioFile(list_, startTick_, path_, format_, control);
        QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
    });
}

void TFrmAudioExport::reject() {
    if (finished_) {
        QDialog::reject();
        return;
    }
    cancel_ = true;  // the render stops soon and Finished closes the window
}

void TFrmAudioExport::ShowProgress(double rendered, double total) {
    LblTime->setText(Clock(rendered) + QStringLiteral(" / ") + Clock(total));
    // The bar stays put until the total is known, and a fraction above 1 is clamped to a full bar;
    // for example, 30 of 120 seconds gives 250.
    if (total > 0) PrbRender->setValue(static_cast<int>(std::min(1.0, rendered / total) * 1000));
}

void TFrmAudioExport::Finished(const TRenderResult& result) {
    // The result is posted as the thread body's last step, so this join waits only for that body
    // to return.
    if (worker_.joinable()) worker_.join();
    result_ = result;
    finished_ = true;
    if (result.status == TRenderResult::Done) {
        PrbRender->setValue(1000);
        accept();
    } else {
        // A cancelled or failed render closes as rejected. ExportAudio reads the outcome from
        // Result, not from the dialog's result code.
        QDialog::reject();
    }
}

std::optional<std::string> ExportAudio(TDialogs& dialogs, QWidget* parent, const std::function<TPlayList()>& build,
                                       int startTick) {
    const TExportFileKind kind{kAudioExportTitle, kAudioExportFilter, "wav"};
    return ExportFile(dialogs, kind, [&](const std::string& path) -> std::optional<std::string> {
        TRenderFormat format;
        const std::optional<TRenderFormat::Container> container = RenderContainerOf(path);
        // A reason answered here is shown by ExportFile as a write failure, and no render starts.
        if (!container) return std::string("ファイル名の拡張子は .wav か .flac にして下さい");
        format.container = *container;
        // The window lives in this frame, so its destructor has joined the worker before the
        // lambda returns.
        TFrmAudioExport window(build(), startTick, path, format, parent);
        dialogs.ShowModal(window);
        const TRenderResult& result = window.Result();
        if (result.status == TRenderResult::Failed) return result.error;
        return std::nullopt;  // done, or cancelled by the person: nothing more to say
    });
}
