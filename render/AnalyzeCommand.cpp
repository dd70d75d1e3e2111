// SPDX-License-Identifier: MIT
#include "AnalyzeCommand.h"

#include <cmath>
#include <cstdio>

#include "LevelReading.h"
#include "RenderFiles.h"

namespace {

// A level in dB relative to full scale, 32768 as the gate measures it; "-inf" for silence.
std::string dbfs(double magnitude) {
    // Half of full scale, 16384, gives 20 * log10(0.5), printed as "-6.02 dBFS". A magnitude of 0
    // needs no branch: log10 yields minus infinity, which snprintf writes as "-inf".
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(magnitude / 32768.0));
    return text;
}

} // namespace

// Returns the line without a newline; analysisText adds it. The casts match the counts to %llu
// whatever their own integer type.
std::string gateLine(int gatePosition, const GateShare& share) {
    char text[128];
    std::snprintf(text, sizeof text, "gate %.1f dB: %llu of %llu samples open (%s %%)",
                  double(GateScale::decibelsAt(gatePosition)),
                  static_cast<unsigned long long>(share.open),
                  static_cast<unsigned long long>(share.samples), share.percentText().c_str());
    return text;
}

std::string analysisText(const InputInfo& info, const LevelProfile& levels,
                         const std::vector<int>& gatePositions) {
    char length[160];
    // Time comes from frames, not from the sample count printed beside it: 88200 frames at 44100
    // Hz give 2.00 s. The casts keep the fraction that an integer division would drop.
    const double seconds = static_cast<double>(info.frames) / static_cast<double>(info.sampleRate);
    const auto samples = static_cast<unsigned long long>(levels.samples());
    if (info.channels == 1) {
        std::snprintf(length, sizeof length, "length: %llu samples (%.2f s)\n", samples, seconds);
    } else {
        std::snprintf(length, sizeof length, "length: %llu samples in %u channels (%.2f s)\n",
                      samples, info.channels, seconds);
    }
    std::string text = length;
    text += "peak: " + dbfs(levels.peak()) + "\n";
    text += "RMS: " + dbfs(levels.rms()) + "\n";
    // Lines follow the order of the positions given, and a position listed twice is printed twice.
    for (const int position : gatePositions) {
        text += gateLine(position, levels.share(position)) + "\n";
    }
    return text;
}

AnalyzeOutcome analyze(const RenderRequest& request, const std::function<bool()>& stop) {
    std::vector<int> positions = request.gatePositions;
    // With no positions requested, the report steps through 0, 100, 200 and so on; the highest
    // position itself appears only if it is a multiple of 100.
    if (positions.empty()) {
        for (int position = 0; position <= GateScale::positions.highest; position += 100) {
            positions.push_back(position);
        }
    }
    const LevelReading reading = readLevels(openRenderInput(request.inputPath, stop), 1, {}, stop);
    AnalyzeOutcome outcome;
    switch (reading.end) {
    case LevelReading::End::read:
        outcome.report = analysisText(reading.info, reading.columns, positions);
        break;
    case LevelReading::End::refused:
    case LevelReading::End::shorter: // refused as modulate refuses it
    case LevelReading::End::failed:
        outcome.error = reading.error;
        break;
    // Here reading.error is passed over for a message built on the spot, which names the input
    // path.
    case LevelReading::End::changed:
    case LevelReading::End::gone:
        outcome.error = {FileMessage::openFailed, request.inputPath,
                         "The file changed while it was read"};
        break;
    // Neither report nor error is filled in, so a caller has to look at stopped to tell this from
    // an empty result.
    case LevelReading::End::stopped:
        outcome.stopped = true;
        break;
    }
    return outcome;
}
