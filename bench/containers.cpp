// Throughput of the scrambler (64-byte blocks) and of the LZHUF codec on a 10 MB mixed corpus:
// text, a 24-bit bitmap and random bytes. Figures are in MB/s (10^6 bytes per second).
#include "common/bit_scrambler.h"
#include "common/encrypted_stream.h"
#include "common/lzhuf.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace zentova;

constexpr size_t kTextBytes = 4'000'000;
constexpr size_t kRandomBytes = 2'000'000;
constexpr int kBitmapWidth = 1200;
// The bitmap's row of 1200 x 3 = 3600 bytes is a multiple of 4, so the rows need no padding.
constexpr int kBitmapHeight = 1100; // 1200 × 1100 × 3 + 54 ≈ 4 MB

// Deterministic text, since the generator is seeded with 1. A line break follows about one word in
// nine, and about one word in thirteen is followed by a number: 1234 becomes 12.340000 and is cut
// to "12.34". The loop can overshoot, which is why 32 spare bytes are reserved and the text is cut
// back to `count`.
std::string Text(size_t count)
{
    static const char* words[] = {"table",  "order",   "kitchen", "receipt", "cash",  "stock",  "menu",
                                  "bar",    "printer", "waiter",  "gratuity", "total", "change", "supplier",
                                  "burger", "salad",   "coffee",  "lager",   "VAT",   "discount"};
    std::mt19937 generator(1);
    std::string text;
    text.reserve(count + 32);
    while (text.size() < count) {
        text += words[generator() % std::size(words)];
        text += generator() % 9 == 0 ? "\r\n" : " ";
        if (generator() % 13 == 0)
            text += std::to_string(generator() % 10000 / 100.0).substr(0, 5) + " ";
    }
    text.resize(count);
    return text;
}

// A 24-bit bottom-up bitmap: a gradient with a few flat shapes, as screen pictures are.
std::string Bitmap()
{
    const int rowBytes = kBitmapWidth * 3;
    const int pixelBytes = rowBytes * kBitmapHeight;
    // A 14-byte file header plus a 40-byte info header; put writes each field little-endian.
    std::string bmp(54, '\0');
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            bmp[at + static_cast<size_t>(k)] = static_cast<char>(value >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54 + pixelBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kBitmapWidth, 4);
    // A positive height marks the rows as stored bottom-up.
    put(22, kBitmapHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixelBytes, 4);
    bmp.reserve(54 + static_cast<size_t>(pixelBytes));
    for (int y = 0; y < kBitmapHeight; ++y)
        for (int x = 0; x < kBitmapWidth; ++x) {
            // Diagonal bands of 150-pixel squares, plus a circle of radius 200 at the image
            // centre, give flat runs between the gradient's values.
            const bool inBox = (x / 150 + y / 150) % 3 == 0;
            const double dx = x - 600.0, dy = y - 550.0;
            const bool inCircle = dx * dx + dy * dy < 200.0 * 200.0;
            uint8_t r = static_cast<uint8_t>(99 + x * 24 / kBitmapWidth);
            uint8_t g = static_cast<uint8_t>(117 + y * 44 / kBitmapHeight);
            uint8_t b = 214;
            if (inBox)
                r = g = b = 240;
            if (inCircle)
                r = 49, g = 106, b = 197;
            // Bitmap pixels are stored as blue, green, red.
            bmp.push_back(static_cast<char>(b));
            bmp.push_back(static_cast<char>(g));
            bmp.push_back(static_cast<char>(r));
        }
    return bmp;
}

const std::string& Corpus()
{
    // Built once, on the first call: 4,000,000 text bytes, 54 + 3600 x 1100 = 3,960,054 bitmap
    // bytes and 2,000,000 random bytes, 9,960,054 in all.
    static const std::string corpus = [] {
        std::mt19937 generator(2);
        std::string random(kRandomBytes, '\0');
        for (char& c : random)
            c = static_cast<char>(generator() & 0xFF);
        return Text(kTextBytes) + Bitmap() + random;
    }();
    return corpus;
}

// A fixed salt and key, so every run scrambles the same bytes the same way.
TAlignmentKey Key()
{
    TAlignmentKey key(TKeySalt{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    key.SetKey64(0x0123456789ABCDEFull);
    return key;
}

void Report(benchmark::State& state, const char* target)
{
    // Bytes processed in MB times the iteration count; kIsRate divides this by the elapsed time,
    // which gives MB/s.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(Corpus().size()) / 1e6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
    state.SetLabel(target);
}

void BM_Scramble(benchmark::State& state)
{
    const TAlignmentKey key = Key();
    for (auto _ : state)
        benchmark::DoNotOptimize(UnalignBits(Corpus(), key));
    Report(state, "MB/s; target >= 300");
}

void BM_Restore(benchmark::State& state)
{
    const TAlignmentKey key = Key();
    // Scrambled once outside the loop; `plain` is reused, and a refused image marks the run as
    // failed.
    const std::string image = UnalignBits(Corpus(), key);
    std::string plain;
    for (auto _ : state) {
        if (!AlignBits(image, plain, key))
            state.SkipWithError("image refused");
        benchmark::DoNotOptimize(plain.data());
    }
    Report(state, "MB/s; target >= 300");
}

// Restoring through a scrambled stream, as pictures are read out of a container.
void BM_RestoreStream(benchmark::State& state)
{
    const TAlignmentKey key = Key();
    TMemoryStream image(UnalignBits(Corpus(), key));
    for (auto _ : state) {
        // A new stream over the same in-memory image each iteration, read from the start to the
        // end.
        TEncryptedStream stream(image, TStreamAccess::ReadOnly, key);
        benchmark::DoNotOptimize(stream.ReadRest());
    }
    Report(state, "MB/s");
}

void BM_LZHCompress(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LZHCompress(Corpus()));
    // One extra, untimed compression gives the packed size as a fraction of the corpus.
    state.counters["ratio"] = static_cast<double>(LZHCompress(Corpus()).size()) / Corpus().size();
    Report(state, "MB/s; target >= 5");
}

void BM_LZHDecompress(benchmark::State& state)
{
    const std::string packed = LZHCompress(Corpus());
    for (auto _ : state)
        benchmark::DoNotOptimize(LZHDecompress(packed));
    // The rate is reckoned on the corpus size, that is, on the decompressed output.
    Report(state, "MB/s of plain output; target >= 25");
}

BENCHMARK(BM_Scramble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreStream)->Unit(benchmark::kMillisecond);
// Fixed, small iteration counts, since the codec runs far slower than the scrambler.
BENCHMARK(BM_LZHCompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LZHDecompress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
