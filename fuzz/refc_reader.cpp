// Fuzzes the container reader: directory parsing, entry lookup and reading every entry's
// scrambled image through the window and scrambled streams.
#include "common/refc_container.h"
#include "common/text_utils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Built once and shared by every input, so what an input does never depends on which inputs ran
// before it.
const zentova::TAlignmentKey& Key()
{
    static const zentova::TAlignmentKey key = [] {
        zentova::TAlignmentKey k(zentova::TKeySalt{1, 2, 3, 4, 5, 6, 7, 8});
        k.SetKey64(0x0123456789ABCDEFull);
        return k;
    }();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentova;
    // An EREFCError outside an entry's own checks, such as one from reading the directory, ends
    // the input quietly; only an abort counts as a finding.
    try {
        int lastPercent = -1;
        TREFC refc(std::make_unique<TMemoryStream>(std::string(reinterpret_cast<const char*>(data), size)), "fuzz.refc",
                   [&](int percent) { lastPercent = percent; }, Key());
        for (int k = 0; k < refc.Count(); ++k) {
            const std::string name = refc.Entry(k).name;
            // An entry that cannot be read throws here, and the loop goes on with the next entry.
            try {
                // Found again under a dotted form of its name, or under an earlier twin.
                if (!name.empty() && name.find_first_of("./\\") != 0) {
                    const int found = refc.GetPositionInFAT(".\\" + name);
                    if (found > k || LowerCase(refc.Entry(found).name) != LowerCase(name))
                        std::abort();
                }
                TEncryptedStream& stream = refc.PrepareFile(name);
                const std::string content = stream.ReadRest();
                // Reading to the end must yield exactly the size the stream reports.
                if (static_cast<int64_t>(content.size()) != stream.GetSize())
                    std::abort();
                if (!content.empty()) {
                    char bytes[16];
                    // Random access must agree with the sequential read: with 40 bytes of content
                    // it seeks to 20 and compares up to 16 bytes with content[20..36); a shorter
                    // read near the end is compared over its own length.
                    stream.SetPosition(static_cast<int64_t>(content.size() / 2));
                    const int64_t read = stream.Read(bytes, sizeof bytes);
                    if (content.compare(content.size() / 2, static_cast<size_t>(read), bytes, static_cast<size_t>(read)) != 0)
                        std::abort();
                }
            } catch (const EREFCError&) {
            }
        }
        refc.ClearBuffers();
        // After ClearBuffers no current data may remain.
        if (refc.GetCurrentData() != nullptr)
            std::abort();
    } catch (const EREFCError&) {
    }
    return 0;
}
