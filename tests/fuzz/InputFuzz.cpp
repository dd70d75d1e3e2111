// SPDX-License-Identifier: MIT
// libFuzzer over the input path: any bytes as the chosen input file, checked by openInputFile
// with and without the shape check, with the window's WAV only and with quavon-render's FLAC and
// AIFF as well; what opens modulated into a buffer in one go, and as Preview fills its loop: in
// pieces of any size, through the producer it hands the sound output.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Modulation.h"
#include "ModulationFill.h"
#include "Progress.h"
#include "SoundFiles.h"

namespace {

// One file in memory for every run, opened by its /proc path as a chosen file would be.
const int file = ::memfd_create("quavon-fuzz-input", MFD_CLOEXEC);
const std::string path = "/proc/self/fd/" + std::to_string(file);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    // The settings come from the end of the bytes, the file is the rest.
    const int32_t waveType = provider.ConsumeIntegralInRange<int32_t>(-1, 5);
    const float frequencyHz = static_cast<float>(provider.ConsumeIntegralInRange<int>(1, 5000));
    const float gateDb = -static_cast<float>(provider.ConsumeIntegralInRange<int>(0, 800)) / 10.0f;
    const uint32_t mixPercent = provider.ConsumeIntegralInRange<uint32_t>(0, 100);
    const bool checkShape = provider.ConsumeBool();
    const InputContainers accepted =
        provider.ConsumeBool() ? InputContainers::wavFlacAiff : InputContainers::wav;
    // Preview's pieces are 65536 samples; any size gives the same samples.
    const size_t piece = provider.ConsumeIntegralInRange<size_t>(1, 65536);
    const std::vector<uint8_t> bytes = provider.ConsumeRemainingBytes<uint8_t>();
    if (::ftruncate(file, 0) != 0 ||
        ::pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return 0;

    OpenedInput opened = openInputFile(path, checkShape, accepted);
    if (!opened.file) {
        // A refusal always says why, in one of the messages the user knows.
        if (!opened.error || opened.error.text().empty())
            __builtin_trap();
        return 0;
    }
    const InputInfo info = opened.file->info();
    // The header may claim far more than the bytes hold; those frames read as silence, and a
    // buffer of them is what Preview would make, so keep it within reason here.
    if (info.frames > (1u << 22))
        return 0;
    const ModulationRun run(waveType, frequencyHz, gateDb, mixPercent);
    std::vector<int16_t> whole(info.frames);
    ModulationRun wholeRun = run;
    ProgressSteps progress(info.frames, {});
    const bool wholeRead = !modulateIntoBuffer(*opened.file, wholeRun, whole, progress);

    // Preview's road: the producer it hands the sound output, asked for the loop piece by piece.
    OpenedInput again = openInputFile(path, checkShape, accepted);
    if (!again.file)
        __builtin_trap(); // the same bytes open the same way
    const auto produce = modulationProducer(std::move(again.file), run);
    std::vector<int16_t> pieces(info.frames);
    bool piecesRead = true;
    for (size_t at = 0; at < pieces.size() && piecesRead; at += piece) {
        std::string reason;
        piecesRead = produce(
            std::span<int16_t>(pieces).subspan(at, std::min(piece, pieces.size() - at)), reason);
        // A fill that stops short always says why.
        if (!piecesRead && reason.empty())
            __builtin_trap();
    }
    // Of a mono input, the pieces are the buffer's samples however they are cut, up to the same
    // failure and 0 after it. (Pieces of a wider input end inside frames, which it cannot read.)
    if (info.channels == 1 && (piecesRead != wholeRead || pieces != whole))
        __builtin_trap();
    return 0;
}
