// SPDX-License-Identifier: MIT
#include "ControlStates.h"

#include "ResourceIds.h"

namespace {

using namespace Res;

constexpr ControlChange noSound[] = {{playButton, false}, {previewButton, false}};

// The exact-pitch box and the typed frequency's editor would change the tone as the frequency
// slider would, so they follow it.
constexpr ControlChange whilePlaying[] = {
    {previewButton, false}, {frequencySlider, false}, {squareRadio, false},
    {sineRadio, false},     {sawtoothRadio, false},   {selectButton, false},
    {exactPitchBox, false}, {frequencyEditor, false},
};

// Previewing also locks the gate and mix sliders, which playing leaves alone. Preview itself is
// not listed, so it keeps its state.
constexpr ControlChange whilePreviewing[] = {
    {playButton, false},    {frequencySlider, false}, {squareRadio, false}, {sineRadio, false},
    {sawtoothRadio, false}, {selectButton, false},    {gateSlider, false},  {mixSlider, false},
    {exactPitchBox, false}, {frequencyEditor, false},
};

// This must name every control the two sounding tables disable, or one would stay disabled after
// the sound ends.
constexpr ControlChange whenIdle[] = {
    {playButton, true},   {previewButton, true}, {frequencySlider, true}, {gateSlider, true},
    {mixSlider, true},    {squareRadio, true},   {sineRadio, true},       {sawtoothRadio, true},
    {selectButton, true}, {exactPitchBox, true}, {frequencyEditor, true},
};

} // namespace

// The returned span views a constant table that lives as long as the program, so callers may keep
// it.
std::span<const ControlChange> controlChanges(bool soundEnabled, bool playing, bool previewing) {
    if (!soundEnabled)
        return noSound;
    if (playing)
        return whilePlaying;
    if (previewing)
        return whilePreviewing;
    return whenIdle;
}

int focusBeforeChanges(int focusedId, std::span<const ControlChange> changes, bool playing,
                       bool previewing) {
    // A control that is unlisted, or listed to be enabled, does not count as disabled.
    const auto disables = [&](int id) {
        for (const ControlChange& change : changes)
            if (change.controlId == id && !change.enable)
                return true;
        return false;
    };
    if (!disables(focusedId))
        return 0;
    // With Preview focused as playing starts, its entry disables it and Play gets the focus. If
    // the sound is lost meanwhile, both buttons are disabled and the loop finds neither.
    for (const auto& [sounding, id] :
         {std::pair{playing, playButton}, std::pair{previewing, previewButton}})
        if (sounding && !disables(id))
            return id;
    return sineRadio;
}
