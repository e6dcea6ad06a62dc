/*
 * Builds a song grid on a detached owner, sizes it to the bitmap and, when the song has arranger
 * tracks, moves the cursor onto that row and types two digits without committing them, then draws
 * the grid.
 */
#include "ui/song_editor/grid/Tsegridshot.h"

#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/song_editor/grid/Tsegridowner.h"
#include "ui/song_editor/grid/Tsepanebase.h"

namespace {
}  // namespace

QImage SongGridScreenshot(TSong& song, int width, int height)
{
    TSEGridDetachedOwner owner;
    TSEPaneBase grid(&owner, &song);
    QImage bitmap(width, height, QImage::Format_RGB32);
    grid.SetArea(TSERect{0, 0, width, height});
    grid.BuildLines();
    if (song.getArrangerTrackCount() > 0) {
        grid.SetCursorRow(kSEKindArranger);
        for (int i = 0; i < 4; ++i) grid.CursorRight();
        grid.TypeDigit(1);
        grid.TypeDigit(2);
    }
    grid.BuildLines();
    grid.Draw(bitmap);
    return bitmap;
}
