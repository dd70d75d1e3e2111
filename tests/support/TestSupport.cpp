#include "TestSupport.h"

#include <QDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdexcept>

BoxAnswers::BoxAnswers() {
    ModalBoxes& boxes = modalBoxes();
    boxes.error = [this](QWidget*, const QString& text) { errors << text; };
    boxes.wholeNumber = [this](QWidget*) { ++wholeNumberMessages; };
    boxes.chooseFile = [this](QWidget*, const FileRequest& request) {
        fileRequests.push_back(request);
        if (files.empty()) {
            ADD_FAILURE() << "a file dialog opened that the test did not expect";
            return QString();
        }
        QString answer = files.front();
        files.pop_front();
        return answer;
    };
}

BoxAnswers::~BoxAnswers() {
    modalBoxes() = realModalBoxes();
}

QString testFolder() {
    return qEnvironmentVariable("QUAVON_TEST_FOLDER");
}

std::string testPath(const std::string& name) {
    return QDir(testFolder()).filePath(QString::fromStdString(name)).toStdString();
}

void writeSoundFile(const std::string& path, const std::vector<int16_t>& samples, int format,
                    int sampleRate, int channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    writeSoundFile(path, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

std::vector<int16_t> readSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return samples;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string soundCapturePath() {
    return qEnvironmentVariable("SDL_DISKAUDIOFILE").toStdString();
}

std::vector<int16_t> readSoundCapture() {
    const std::vector<uint8_t> bytes = readBytes(soundCapturePath());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}
