// The phrase-file reader on any bytes: no crash; a phrase it read writes a file that reads back
// to the same phrase.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "model/Tphrase.h"
#include "model/Tphrasefile.h"
#include "model/Tphrasetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TestPhraseOwner& song = FuzzSong();
    TPhrase p(&song, TPhrase::TypePhrase);
    const TPhraseFileResult r = ReadPhraseFile(in, p, nullptr);
    FUZZ_CHECK((r.status == TPhraseFileStatus::Read) == !r.notice.has_value());
    if (r.status != TPhraseFileStatus::Read) return 0;

    // Normalise once through the writer, then the file form must be stable.
    TPhrase q(&song, TPhrase::TypePhrase);
    Text2Phrase(q, Phrase2Text(p), nullptr);
    const std::string bytes = PhraseFileBytes(q);
    std::istringstream again(bytes);
    TPhrase back(&song, TPhrase::TypePhrase);
    FUZZ_CHECK(ReadPhraseFile(again, back, nullptr).status == TPhraseFileStatus::Read);
    FUZZ_CHECK(PhraseFileBytes(back) == bytes);
    return 0;
}
