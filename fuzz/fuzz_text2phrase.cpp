// Text2Phrase on any text: no crash, and once a body has been through the writer, reading and
// writing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/Tphrase.h"
#include "model/Tphrasetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TestPhraseOwner& song = FuzzSong();
    TPhrase p(&song, TPhrase::TypePhrase);
    Text2Phrase(p, text, nullptr);

    const std::string once = Phrase2Text(p);
    TPhrase q(&song, TPhrase::TypeRhythm);
    Text2Phrase(q, once, nullptr);
    const std::string twice = Phrase2Text(q);
    TPhrase r(&song, TPhrase::TypeSequence);
    Text2Phrase(r, twice, nullptr);
    FUZZ_CHECK(Phrase2Text(r) == twice);
    return 0;
}
