// SPDX-License-Identifier: MIT
// The level view next to the least work it could do. One step of the gate slider over a
// 60-minute recording, against one pass over the per-column counts of one gate; the same step
// with the strip painted, against painting an image of the same size column by column; and the
// reading of a 10-minute recording's levels, against a plain block read of its file.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <sndfile.h>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "GateLevels.h"
#include "LevelReading.h"
#include "LevelView.h"

namespace {

constexpr size_t blockSamples = 1 << 16;
constexpr uint32_t columns = 274; // the strip's width in pixels at 1x

// A recording whose level rises and falls: bursts of noise at loudnesses from -70 dB to 0 dB,
// with quiet stretches between.
std::vector<int16_t> recordingBlock(uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<int16_t> block(blockSamples);
    const double level = std::pow(10.0, -(seed % 8) * 0.5);
    for (size_t i = 0; i < block.size(); ++i) {
        const double envelope = (i / 4096) % 3 == 0 ? 0.001 : level;
        block[i] = static_cast<int16_t>(32767.0 * envelope * unit(generator));
    }
    return block;
}

// The files of the run, in a folder of their own removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quavon-level-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    // A 44100 Hz 16-bit mono WAV file of `minutes` of the recording, written once.
    std::string recording(int minutes) {
        const std::string path = (folder_ / (std::to_string(minutes) + "min.wav")).string();
        if (std::filesystem::exists(path)) {
            return path;
        }
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::abort();
        }
        const sf_count_t frames = sf_count_t{minutes} * 60 * 44100;
        for (sf_count_t done = 0; done < frames; done += blockSamples) {
            const std::vector<int16_t> block = recordingBlock(static_cast<uint32_t>(done));
            sf_write_short(file, block.data(), std::min<sf_count_t>(blockSamples, frames - done));
        }
        sf_close(file);
        return path;
    }

  private:
    std::filesystem::path folder_;
};

Scratch& scratch() {
    static Scratch files;
    return files;
}

const LevelProfile& sixtyMinutes() {
    static const LevelProfile profile = [] {
        const LevelReading reading = readLevels(scratch().recording(60), true, columns);
        if (reading.end != LevelReading::End::read) {
            std::abort();
        }
        return reading.columns;
    }();
    return profile;
}

// What the strip works out for one step of the gate slider: the share of the whole recording
// for its text, and each column's share for its colour.
void sliderStep(benchmark::State& state) {
    const LevelProfile& levels = sixtyMinutes();
    std::vector<double> shares(levels.columns());
    int position = 0;
    for (auto _ : state) {
        position = (position + 1) % gatePositionCount;
        const GateShare share = levels.share(position);
        std::string text = share.percentText();
        for (uint32_t c = 0; c < levels.columns(); ++c) {
            shares[c] = levels.columnShare(c, position);
        }
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(shares.data());
    }
}
BENCHMARK(sliderStep)->Name("GateStep60min");

// One pass over the counts of one gate, one per column, laid out one after another.
void onePassOverTheColumns(benchmark::State& state) {
    const LevelProfile& levels = sixtyMinutes();
    std::vector<std::vector<uint64_t>> rows(gatePositionCount);
    for (int p = 0; p < gatePositionCount; ++p) {
        for (uint32_t c = 0; c < levels.columns(); ++c) {
            rows[p].push_back(levels.columnOpen(c, p));
        }
    }
    int position = 0;
    for (auto _ : state) {
        position = (position + 1) % gatePositionCount;
        uint64_t open = 0;
        for (const uint64_t count : rows[position]) {
            open += count;
        }
        benchmark::DoNotOptimize(open);
    }
}
BENCHMARK(onePassOverTheColumns)->Name("GateStep60min/floor:OnePassOverTheColumns");

// The strip of the window, read from the 60-minute file, painted after each step.
LevelView& viewOfSixtyMinutes() {
    static LevelView* const view = [] {
        auto* strip = new LevelView;
        strip->resize(276, 72); // its size in the main window at 1x
        strip->read(QString::fromStdString(scratch().recording(60)));
        while (strip->state() == LevelView::State::reading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return strip;
    }();
    return *view;
}

void paintedStep(benchmark::State& state) {
    LevelView& view = viewOfSixtyMinutes();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    int position = 0;
    for (auto _ : state) {
        position = (position + 1) % gatePositionCount;
        view.setGatePosition(position);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(paintedStep)->Name("GateStepPainted60min")->Unit(benchmark::kMicrosecond);

// An image of the strip's size filled column by column in two colours.
void plainColumns(benchmark::State& state) {
    QImage image(276, 72, QImage::Format_ARGB32_Premultiplied);
    int rise = 0;
    for (auto _ : state) {
        rise = (rise + 1) % 50;
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int x = 1; x < 275; ++x) {
            painter.fillRect(x, 70 - (x + rise) % 50, 1, (x + rise) % 50, QColor(0x30, 0x8c, 0xc6));
        }
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(plainColumns)
    ->Name("GateStepPainted60min/floor:PlainColumns")
    ->Unit(benchmark::kMicrosecond);

void readTenMinutes(benchmark::State& state) {
    const std::string input = scratch().recording(10);
    for (auto _ : state) {
        const LevelReading reading = readLevels(input, true, columns);
        if (reading.end != LevelReading::End::read) {
            state.SkipWithError("the reading failed");
        }
        benchmark::DoNotOptimize(reading.columns.samples());
    }
    state.SetItemsProcessed(state.iterations() * 10 * 60 * 44100);
}
BENCHMARK(readTenMinutes)->Name("Levels10min")->Unit(benchmark::kMillisecond)->UseRealTime();

void plainBlockRead(benchmark::State& state) {
    const std::string input = scratch().recording(10);
    std::vector<int16_t> block(blockSamples);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* in = sf_open(input.c_str(), SFM_READ, &info);
        while (sf_read_short(in, block.data(), blockSamples) > 0) {
            benchmark::DoNotOptimize(block.data());
        }
        sf_close(in);
    }
    state.SetItemsProcessed(state.iterations() * 10 * 60 * 44100);
}
BENCHMARK(plainBlockRead)
    ->Name("Levels10min/floor:BlockRead")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The strip is painted off the screen, in the window's font.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
