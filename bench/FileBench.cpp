// SPDX-License-Identifier: MIT
// The sound-file commands next to the plain library work they cannot avoid: Export of 60 s
// against a block write of as many samples, Modulate of a 10-minute input against a block copy
// of it, and the preview fill against a block read of it. Each pair runs on the same files, and
// a floor that writes makes its file as durable as the command does: a temporary file beside the
// target, synced to the disk and renamed over it. All report wall time, which the sync is part of.
// Export and Modulate run once more with exact pitch, against the same floors.

#include "Modulation.h"
#include "ModulationFill.h"
#include "Oscillator.h"
#include "SoundFiles.h"

#include <sndfile.h>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr size_t blockSamples = 4096;
constexpr uint32_t exportSeconds = 60;
constexpr sf_count_t inputFrames = 10 * 60 * 44100;

// The files of the run, in a folder of their own removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quavon-file-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        writeInput();
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    std::string file(const char* name) const { return (folder_ / name).string(); }
    std::string input() const { return file("input.wav"); }

  private:
    // Random samples of every size: the gate opens for most and stays shut for some.
    void writeInput() {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(input().c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::abort();
        }
        std::mt19937 generator(44100);
        std::uniform_int_distribution<int> sample(-32768, 32767);
        std::vector<int16_t> block(blockSamples);
        for (sf_count_t done = 0; done < inputFrames; done += blockSamples) {
            for (int16_t& s : block) {
                s = static_cast<int16_t>(sample(generator));
            }
            sf_write_short(file, block.data(),
                           std::min<sf_count_t>(blockSamples, inputFrames - done));
        }
        sf_close(file);
    }

    std::filesystem::path folder_;
};

const Scratch& scratch() {
    static const Scratch files;
    return files;
}

void countSamples(benchmark::State& state, sf_count_t samples) {
    state.SetItemsProcessed(state.iterations() * samples);
}

// In milliseconds of wall time.
void wallMilliseconds(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A file written as Export... and Modulate... write theirs: under a temporary name beside the
// target, then synced and renamed over it.
class DurableFile {
  public:
    DurableFile(const std::string& target, SF_INFO& info)
        : target_(target), temporary_(target + ".XXXXXX") {
        fd_ = ::mkstemp(temporary_.data());
        file_ = fd_ < 0 ? nullptr : sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
        if (file_ == nullptr) {
            std::abort();
        }
    }
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile() {
        sf_close(file_);
        if (::fdatasync(fd_) != 0 || ::close(fd_) != 0 ||
            ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            std::abort();
        }
    }

    SNDFILE* get() const { return file_; }

  private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
};

void exportOscillator(benchmark::State& state, Pitch pitch) {
    const std::string out = scratch().file("export.wav");
    for (auto _ : state) {
        if (writeOscillatorFile(out, Sine, 440.0f, pitch, exportSeconds)) {
            state.SkipWithError("export failed");
        }
    }
    countSamples(state, exportSeconds * 44100);
}
BENCHMARK_CAPTURE(exportOscillator, , Pitch::WholeSamplePeriod)
    ->Name("Export60s")
    ->Apply(wallMilliseconds);
// With exact pitch: 440 Hz repeats every 2205 samples instead of 100.
BENCHMARK_CAPTURE(exportOscillator, , Pitch::Exact)
    ->Name("Export60s/exact")
    ->Apply(wallMilliseconds);

void plainBlockWrite(benchmark::State& state) {
    const std::string out = scratch().file("floor-write.wav");
    std::vector<int16_t> block(blockSamples, 1234);
    const sf_count_t samples = exportSeconds * 44100;
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const DurableFile file(out, info);
        for (sf_count_t done = 0; done < samples; done += blockSamples) {
            sf_write_short(file.get(), block.data(),
                           std::min<sf_count_t>(blockSamples, samples - done));
        }
    }
    countSamples(state, samples);
}
BENCHMARK(plainBlockWrite)->Name("Export60s/floor:BlockWrite")->Apply(wallMilliseconds);

void modulateToFile(benchmark::State& state, Pitch pitch) {
    const std::string out = scratch().file("modulated.wav");
    for (auto _ : state) {
        OpenedInput input = openInputFile(scratch().input(), false);
        ModulationRun run(Sine, 440.0f, -20.0f, 50, pitch);
        ProgressSteps progress(input.file->info().frames,
                               [](int position) { benchmark::DoNotOptimize(position); });
        if (writeModulatedFile(*input.file, out, run, progress)) {
            state.SkipWithError("modulate failed");
        }
    }
    countSamples(state, inputFrames);
}
BENCHMARK_CAPTURE(modulateToFile, , Pitch::WholeSamplePeriod)
    ->Name("Modulate10min")
    ->Apply(wallMilliseconds);
BENCHMARK_CAPTURE(modulateToFile, , Pitch::Exact)
    ->Name("Modulate10min/exact")
    ->Apply(wallMilliseconds);

void plainBlockCopy(benchmark::State& state) {
    const std::string out = scratch().file("floor-copy.wav");
    std::vector<int16_t> block(blockSamples);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* in = sf_open(scratch().input().c_str(), SFM_READ, &info);
        {
            const DurableFile copy(out, info);
            sf_count_t got = 0;
            while ((got = sf_read_short(in, block.data(), blockSamples)) > 0) {
                sf_write_short(copy.get(), block.data(), got);
            }
        }
        sf_close(in);
    }
    countSamples(state, inputFrames);
}
BENCHMARK(plainBlockCopy)->Name("Modulate10min/floor:BlockCopy")->Apply(wallMilliseconds);

// As Preview fills its loop: through ModulationFill, in pieces of 65536 samples.
void previewFill(benchmark::State& state) {
    std::vector<int16_t> buffer(inputFrames);
    constexpr size_t piece = 65536;
    for (auto _ : state) {
        OpenedInput input = openInputFile(scratch().input(), true);
        ModulationFill fill(std::move(input.file), ModulationRun(Sine, 440.0f, -20.0f, 50));
        for (size_t at = 0; at < buffer.size(); at += piece)
            fill.next(std::span<int16_t>(buffer).subspan(at, std::min(piece, buffer.size() - at)));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, inputFrames);
}
BENCHMARK(previewFill)->Name("PreviewFill10min")->Apply(wallMilliseconds);

void plainBlockRead(benchmark::State& state) {
    std::vector<int16_t> buffer(inputFrames);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* in = sf_open(scratch().input().c_str(), SFM_READ, &info);
        for (sf_count_t done = 0; done < inputFrames; done += blockSamples) {
            sf_read_short(in, buffer.data() + done,
                          std::min<sf_count_t>(blockSamples, inputFrames - done));
        }
        sf_close(in);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    countSamples(state, inputFrames);
}
BENCHMARK(plainBlockRead)->Name("PreviewFill10min/floor:BlockRead")->Apply(wallMilliseconds);

} // namespace
