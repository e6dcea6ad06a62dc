#pragma once
// The phrase editor's File menu commands that read and write phrase files. They reach the window
// through TPEOwner only.
class TPEOwner;

// "エクスポート(&E)...": asks for a file name (and before overwriting an existing file) and writes
// the working phrase; a failed write is reported. The window comes to the front afterwards.
void PhraseExportCommand(TPEOwner& editor);
// "SMFエクスポート(&M)...": asks for a file name and writes the phrase's test-play events as a
// Standard MIDI File; a failed write is reported.
void PhraseSmfExportCommand(TPEOwner& editor);
// The phrase's test play rendered into a WAV or FLAC file.
void PhraseAudioExportCommand(TPEOwner& editor);
// "インポート(&I)...": asks for a file and records reading it as one undoable command, then sends
// the phrase's tone. A missing or unreadable file, or one of another format, is reported and
// changes nothing.
void PhraseImportCommand(TPEOwner& editor);
