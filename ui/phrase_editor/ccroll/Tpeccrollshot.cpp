/*
 * Renders the control-change roll off-screen and fills a phrase with sample control changes, so
 * that pictures can be made without a window. RenderCCRoll builds a view and a scene from the
 * phrase's own settings and passes them to PaintCCRoll. Call AddSampleControlChanges first if its
 * changes should appear in the rendered bitmap.
 */
#include "ui/phrase_editor/ccroll/Tpeccrollshot.h"

#include <algorithm>

#include "model/Tphrase.h"
#include "ui/phrase_editor/ccroll/Tpeccrollpaint.h"

QImage RenderCCRoll(const TPhrase& phrase, int kind, int width, int scroll, int cursorTick) {
    // A zero or negative width still gives a one-pixel-wide image; the height is always the paint
    // box's height.
    QImage bitmap(std::max(1, width), kCCRollPaintHeight, QImage::Format_RGB32);
    // The phrase's horizontal zoom is raised to at least 1, so a zero setting never reaches the
    // view.
    const TCCRollView view{CCValueAxis(kind), std::max<int>(1, phrase.GetEDPianoRollHZoom()), scroll};
    TCCRollScene scene;
    scene.track = &phrase.GetCCTrack(kind);
    // Everything else in the scene keeps its default: no band and no pending key edit, so selected
    // changes are not drawn blue.
    scene.cursorShown = cursorTick >= 0;
    scene.cursorTick = cursorTick;
    PaintCCRoll(bitmap, phrase, view, scene);
    return bitmap;
}

void AddSampleControlChanges(TPhrase& phrase) {
    // type, tick, start value, selected, length, end value, interval
    TCCTrack& expression = phrase.GetCCTrack(CCKindExpression);
    expression.Add(TCCMoment(0, 0, 100, false, 12, 100, 2));
    // With the argument order above, this continuous change starts at tick 48 with value 32 and
    // runs for 96 ticks to 127.
    expression.Add(TCCMoment(1, 48, 32, true, 96, 127, 12));
    expression.Add(TCCMoment(0, 168, 64, false, 12, 64, 2));
    TCCTrack& panpot = phrase.GetCCTrack(CCKindPanpot);
    panpot.Add(TCCMoment(0, 0, -64, false, 12, -64, 2));
    panpot.Add(TCCMoment(1, 24, -64, false, 144, 63, 6));
    panpot.Add(TCCMoment(0, 192, 0, true, 12, 0, 2));
    TCCTrack& bend = phrase.GetCCTrack(CCKindPitchBend);
    bend.Add(TCCMoment(0, 0, 0, false, 12, 0, 2));
    // The two bends together reach both ends of the pitch-bend range, 8191 and -8192.
    bend.Add(TCCMoment(1, 72, 0, true, 48, 8191, 4));
    bend.Add(TCCMoment(1, 120, 8191, false, 24, -8192, 2));
    bend.Add(TCCMoment(0, 168, -2730, false, 12, -2730, 2));
}
