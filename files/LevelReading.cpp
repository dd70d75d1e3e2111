// SPDX-License-Identifier: MIT
#include "LevelReading.h"

#include <algorithm>
#include <vector>

namespace {

// Samples per read: large enough that the library's calls cost little against the counting.
constexpr size_t blockSamples = 1 << 16;

} // namespace

LevelReading readLevels(const std::string& path, bool checkShape, uint32_t columns,
                        const std::function<void(LevelCounter&)>& afterBlock,
                        const std::function<bool()>& stop) {
    return readLevels(openInputFile(path, checkShape), columns, afterBlock, stop);
}

LevelReading readLevels(OpenedInput input, uint32_t columns,
                        const std::function<void(LevelCounter&)>& afterBlock,
                        const std::function<bool()>& stop) {
    LevelReading reading;
    if (!input.file) {
        reading.error = input.error;
        return reading;
    }
    reading.info = input.file->info();
    const uint64_t samples = uint64_t{reading.info.frames} * reading.info.channels;
    LevelCounter counter(samples, columns);
    const size_t frameSamples = reading.info.channels;
    std::vector<int16_t> block(std::max<size_t>(blockSamples / frameSamples, 1) * frameSamples);
    reading.end = LevelReading::End::read;
    while (!counter.complete()) {
        if (stop && stop()) {
            reading.end = LevelReading::End::stopped;
            break;
        }
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(block.size(), samples - counter.samplesAdded()));
        const std::span<int16_t> part(block.data(), wanted);
        // A file cut short under the reading delivers less than its header promised.
        if (input.file->read(part) < wanted) {
            reading.end = LevelReading::End::changed;
            break;
        }
        counter.add(part);
        if (afterBlock) {
            afterBlock(counter);
        }
    }
    if (reading.end != LevelReading::End::stopped) {
        switch (input.file->changeSinceOpened()) {
        case InputFile::Change::gone:
            reading.end = LevelReading::End::gone;
            break;
        case InputFile::Change::changed:
            reading.end = LevelReading::End::changed;
            break;
        case InputFile::Change::none:
            break;
        }
    }
    reading.columns = counter.takeFinishedColumns();
    return reading;
}
