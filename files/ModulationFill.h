// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "Modulation.h"
#include "SoundFiles.h"

// The samples of one read of an input with `channels` channels: 4096, or as many whole frames as
// fit in them (one frame at least).
size_t modulationReadBlock(uint32_t channels);

// The one loop of the gate and the mix over an input, behind Modulate..., Preview and
// quavon-render: the next out.size() samples of the input (whole frames) read block by block and
// passed through the run. False when the input delivered fewer than that (it became shorter, or a
// read failed): `failure` says why, and out is 0 from the first sample not delivered.
bool modulateNext(InputFile& input, ModulationRun& run, std::span<int16_t> out,
                  std::string& failure);

// The preview's buffer filled piece by piece while it already sounds: the samples
// modulateIntoBuffer gives for the same input and run, in consecutive pieces of any size. The
// input stays open until the fill is destroyed.
class ModulationFill {
  public:
    ModulationFill(std::unique_ptr<InputFile> input, const ModulationRun& run);

    // The next out.size() samples of a mono input, as modulateNext gives them.
    bool next(std::span<int16_t> out);

    const std::string& failure() const { return failure_; }

  private:
    std::unique_ptr<InputFile> input_;
    ModulationRun run_;
    std::string failure_;
};

// The fill of `input` through `run` as the sound output takes it (SoundOutput's Producer), for
// Preview and quavon-render play: the next samples, or false and why. The input stays open as
// long as the producer lives.
std::function<bool(std::span<int16_t> next, std::string& reason)>
modulationProducer(std::unique_ptr<InputFile> input, const ModulationRun& run);
