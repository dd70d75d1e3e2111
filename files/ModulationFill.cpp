// SPDX-License-Identifier: MIT
#include "ModulationFill.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// One library call per block, with small, constant memory.
constexpr size_t readBlock = 4096;

} // namespace

size_t modulationReadBlock(uint32_t channels) {
    // A channel count of 0 is taken as 1, which keeps the division below defined.
    const size_t frameSamples = std::max<uint32_t>(channels, 1);
    // With 3 channels this gives 1365 * 3 = 4095 samples; with 5000 the division yields 0, so one
    // frame of 5000 is read.
    return std::max<size_t>(readBlock / frameSamples, 1) * frameSamples;
}

bool modulateNext(InputFile& input, ModulationRun& run, std::span<int16_t> out,
                  std::string& failure) {
    const size_t block = modulationReadBlock(input.info().channels);
    std::array<int16_t, readBlock> small;
    std::vector<int16_t> large; // only for a frame wider than a read block
    if (block > small.size()) {
        large.resize(block);
    }
    const std::span<int16_t> in = large.empty() ? std::span<int16_t>(small) : large;
    for (size_t done = 0; done < out.size();) {
        // Only the last block may be shorter than the rest, and it still ends on a whole frame if
        // out does.
        const size_t count = std::min(block, out.size() - done);
        const std::span<int16_t> inBlock = in.first(count);
        const size_t got = input.read(inBlock);
        run.process(inBlock, out.subspan(done, count));
        if (got < count) {
            failure = input.readFailure();
            // With done at 4096 and got at 100, zeros start at sample 4196; what was processed
            // before that stays.
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(done + got), out.end(), int16_t{0});
            return false;
        }
        done += count;
    }
    return true;
}

ModulationFill::ModulationFill(std::unique_ptr<InputFile> input, const ModulationRun& run)
    : input_(std::move(input)), run_(run) {}

// Input and run_ both keep their place between calls, so pieces must be requested in playing
// order.
bool ModulationFill::next(std::span<int16_t> out) {
    return modulateNext(*input_, run_, out, failure_);
}

std::function<bool(std::span<int16_t> next, std::string& reason)>
modulationProducer(std::unique_ptr<InputFile> input, const ModulationRun& run) {
    // std::function needs a copyable callable, but the fill holds a unique_ptr; copies of the
    // producer therefore share one fill and its position.
    auto fill = std::make_shared<ModulationFill>(std::move(input), run);
    return [fill](std::span<int16_t> next, std::string& reason) {
        const bool ok = fill->next(next);
        reason = fill->failure();
        return ok;
    };
}
