// SPDX-License-Identifier: MIT
// libFuzzer over the input path: any bytes as the chosen input file, checked by openInputFile
// with and without the shape check, with the window's WAV only and with quavon-render's FLAC and
// AIFF as well, and what opens modulated into a buffer as Preview does.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Modulation.h"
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
    std::vector<int16_t> buffer(info.frames);
    ModulationRun run(waveType, frequencyHz, gateDb, mixPercent);
    ProgressSteps progress(info.frames, {});
    modulateIntoBuffer(*opened.file, run, buffer, progress);
    return 0;
}
