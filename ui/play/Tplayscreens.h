#pragma once
// Pictures of the tone selection dialog and the test-play window, rendered offscreen for the
// screenshot tool. Neither window is shown on a screen and no sound is made.
#include <QImage>

class TPhrase;
class TSynthes;
struct TToneChoice;

// The tone selection dialog as it opens on `tone`, over the tones of `synthes`. An unknown tone's
// warning is answered without being shown.
QImage ProgSelScreenshot(const TSynthes& synthes, const TToneChoice& tone);

// The test-play window as it shows `phrase` at `startTick`. A play into a port without sound is
// started and stopped, as the window always plays; this takes the set-up block's half second.
QImage PlayPhraseScreenshot(const TPhrase& phrase, int startTick);
