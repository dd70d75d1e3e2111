// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Modulation.h"
#include "SoundFiles.h"

// The preview's buffer filled piece by piece while it already sounds: the samples
// modulateIntoBuffer gives for the same input and run, in consecutive pieces of any size. The
// input stays open until the fill is destroyed.
class ModulationFill {
  public:
    ModulationFill(std::unique_ptr<InputFile> input, const ModulationRun& run);

    // The next out.size() samples of a mono input. False when the input delivered fewer than
    // that (it became shorter, or a read failed): failure() says why, and the rest of out is 0.
    bool next(std::span<int16_t> out);

    const std::string& failure() const { return failure_; }

  private:
    std::unique_ptr<InputFile> input_;
    ModulationRun run_;
    std::string failure_;
};
