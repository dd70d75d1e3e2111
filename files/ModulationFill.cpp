// SPDX-License-Identifier: MIT
#include "ModulationFill.h"

#include <algorithm>
#include <array>

namespace {

// Samples read at a time, as the file commands read them.
constexpr size_t readBlock = 4096;

} // namespace

ModulationFill::ModulationFill(std::unique_ptr<InputFile> input, const ModulationRun& run)
    : input_(std::move(input)), run_(run) {}

bool ModulationFill::next(std::span<int16_t> out) {
    std::array<int16_t, readBlock> in;
    for (size_t done = 0; done < out.size();) {
        const size_t count = std::min(readBlock, out.size() - done);
        const std::span<int16_t> block(in.data(), count);
        const size_t got = input_->read(block);
        run_.process(block, out.subspan(done, count));
        if (got < count) {
            failure_ = input_->readFailure();
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(done + got), out.end(), int16_t{0});
            return false;
        }
        done += count;
    }
    return true;
}
