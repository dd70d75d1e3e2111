#include "ControlStates.h"

#include "ResourceIds.h"

namespace {

using namespace Res;

constexpr ControlChange noSound[] = {{playButton, false}, {previewButton, false}};

constexpr ControlChange whilePlaying[] = {
    {previewButton, false}, {frequencySlider, false}, {squareRadio, false},
    {sineRadio, false},     {sawtoothRadio, false},   {selectButton, false},
};

constexpr ControlChange whilePreviewing[] = {
    {playButton, false},    {frequencySlider, false}, {squareRadio, false}, {sineRadio, false},
    {sawtoothRadio, false}, {selectButton, false},    {gateSlider, false},  {mixSlider, false},
};

constexpr ControlChange whenIdle[] = {
    {playButton, true}, {previewButton, true}, {frequencySlider, true},
    {gateSlider, true}, {mixSlider, true},     {squareRadio, true},
    {sineRadio, true},  {sawtoothRadio, true}, {selectButton, true},
};

} // namespace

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
    bool disabled = false;
    for (const ControlChange& change : changes)
        disabled = disabled || (change.controlId == focusedId && !change.enable);
    if (!disabled)
        return 0;
    if (playing)
        return playButton;
    if (previewing)
        return previewButton;
    return sineRadio;
}
