// SPDX-License-Identifier: MIT
#include "LevelReading.h"

#include <algorithm>
#include <vector>

namespace {

// Samples per read: large enough that the library's calls cost little against the counting.
constexpr size_t blockSamples = 1 << 16;

// Reads between two looks whether the file is still the one opened (about 1.5 s of audio, a
// small part of a second to read): a long recording removed or replaced under the reading is
// told while it goes on, not only at its end.
constexpr uint64_t blocksBetweenLooks = 16;

LevelReading::End endFor(InputFile::Change change) {
    switch (change) {
    case InputFile::Change::shorter:
        return LevelReading::End::shorter;
    case InputFile::Change::changed:
        return LevelReading::End::changed;
    case InputFile::Change::gone:
        return LevelReading::End::gone;
    case InputFile::Change::none:
        break;
    }
    return LevelReading::End::read;
}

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
    for (uint64_t blocks = 0; !counter.complete(); ++blocks) {
        if (stop && stop()) {
            reading.end = LevelReading::End::stopped;
            break;
        }
        if (blocks % blocksBetweenLooks == blocksBetweenLooks - 1) {
            reading.end = endFor(input.file->changeSinceOpened());
            if (reading.end != LevelReading::End::read) {
                break;
            }
        }
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(block.size(), samples - counter.samplesAdded()));
        const std::span<int16_t> part(block.data(), wanted);
        // A file cut short under the reading delivers less than its header promised, and so
        // does one whose read the system refuses (a failing disk, say), told with its reason.
        if (input.file->read(part) < wanted) {
            if (input.file->readRefused()) {
                reading.end = LevelReading::End::failed;
                reading.error = {FileMessage::openFailed, input.file->path(),
                                 input.file->readFailure()};
            } else {
                reading.end = LevelReading::End::shorter;
            }
            break;
        }
        counter.add(part);
        if (afterBlock) {
            afterBlock(counter);
        }
    }
    if (reading.end == LevelReading::End::read) {
        reading.end = endFor(input.file->changeSinceOpened());
    }
    if (reading.end == LevelReading::End::shorter) {
        reading.error = shrankWhileRead(input.file->path());
    }
    reading.columns = counter.takeFinishedColumns();
    return reading;
}
