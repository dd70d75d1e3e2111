// SPDX-License-Identifier: MIT
#include "SoundServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <chrono>
#include <stdexcept>

#include "SoundRecordings.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto serverTimeout = 15s;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// The server's start-up script: the one sink and the socket, nothing of a desktop's modules.
// Rewinds would let the sink take back the first milliseconds of a quick start from its
// monitor; a test wants every sample that was played.
const char* script = "load-module module-null-sink sink_name=quavon_test rate=44100 "
                     "format=s16le channels=1 norewinds=1\n"
                     "set-default-sink quavon_test\n"
                     "load-module module-native-protocol-unix auth-anonymous=1\n";

// A client that cannot reach the server must fail, not start a server of the user's.
const char* clientConfig = "autospawn = no\n";

} // namespace

SoundServer::SoundServer() {
    if (!folder_.isValid())
        fail(QStringLiteral("no folder for the sound server"));
    QDir folder(folder_.path());
    for (const char* name : {"runtime", "home"})
        folder.mkpath(QString::fromLatin1(name));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile scriptFile(folder.filePath(QStringLiteral("server.pa")));
    QFile configFile(folder.filePath(QStringLiteral("client.conf")));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script) < 0 ||
        !configFile.open(QIODevice::WriteOnly) || configFile.write(clientConfig) < 0)
        fail(QStringLiteral("cannot write the sound server's configuration"));
    scriptFile.close();
    configFile.close();
    start();
}

SoundServer::~SoundServer() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
}

QProcessEnvironment SoundServer::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    addTo(environment);
    // Nothing to publish on an X screen, and no session bus to look for.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return environment;
}

void SoundServer::addTo(QProcessEnvironment& environment) const {
    const QDir folder(folder_.path());
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY",
                             "PULSE_SERVER", "PULSE_SINK", "PULSE_PROP", "AUDIODEV"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath("runtime"));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder.filePath("runtime/pulse"));
    environment.insert(QStringLiteral("HOME"), folder.filePath("home"));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), folder.filePath("client.conf"));
}

QString SoundServer::address() const {
    return QStringLiteral("unix:") + QDir(folder_.path()).filePath("runtime/pulse/native");
}

void SoundServer::start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        fail(QStringLiteral("pulseaudio and pactl are not installed, and the sound-server tests "
                            "cannot run without them (Debian packages pulseaudio and "
                            "pulseaudio-utils; build.sh installs them)"));
    daemon_.setProcessEnvironment(environment());
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // As root the server wants to be told that it is a user's server; its runtime folder then
    // comes from PULSE_RUNTIME_PATH.
    daemon_.start(program, {"-n", "--file=" + QDir(folder_.path()).filePath("server.pa"),
                            "--system=false", "--daemonize=false", "--use-pid-file=false",
                            "--exit-idle-time=-1", "--disallow-exit", "--log-target=stderr",
                            // Its memfd transport has a known fault that aborts the server
                            // when streams come and go quickly.
                            "--enable-memfd=false"});
    if (!daemon_.waitForStarted(15000))
        fail(QStringLiteral("pulseaudio did not start: %1").arg(daemon_.errorString()));
    const auto deadline = Clock::now() + serverTimeout;
    for (;;) {
        QProcess info;
        info.setProcessEnvironment(environment());
        info.start(QStringLiteral("pactl"), {"--server=" + address(), "info"});
        if (info.waitForFinished(15000) && info.exitStatus() == QProcess::NormalExit &&
            info.exitCode() == 0)
            return;
        if (daemon_.state() != QProcess::Running || Clock::now() > deadline)
            fail(QStringLiteral("pulseaudio did not come up: %1")
                     .arg(QString::fromLocal8Bit(daemon_.readAll())));
        daemon_.waitForReadyRead(10);
    }
}

void SoundServer::kill() {
    daemon_.kill();
    daemon_.waitForFinished();
}

QString SoundServer::pactl(const QStringList& arguments) const {
    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.start(QStringLiteral("pactl"), QStringList{"--server=" + address()} + arguments);
    if (!pactl.waitForFinished(15000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        fail(QStringLiteral("pactl %1 failed: %2")
                 .arg(arguments.join(u' '), QString::fromLocal8Bit(pactl.readAllStandardError())));
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

QStringList SoundServer::sinkInputs() const {
    return pactl({"list", "short", "sink-inputs"}).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<std::map<QString, QString>> SoundServer::sinkInputProperties() const {
    // Each stream begins "Sink Input #N"; its properties are lines `key = "value"`.
    std::vector<std::map<QString, QString>> streams;
    static const QRegularExpression property(QStringLiteral("^\\s+([\\w.-]+) = \"(.*)\"$"));
    for (const QString& line : pactl({"list", "sink-inputs"}).split(u'\n')) {
        if (line.startsWith(QLatin1String("Sink Input #")))
            streams.emplace_back();
        else if (const auto match = property.match(line); match.hasMatch() && !streams.empty())
            streams.back()[match.captured(1)] = match.captured(2);
    }
    return streams;
}

std::vector<double> SoundServer::sinkInputBufferLatencies() const {
    std::vector<double> latencies;
    static const QRegularExpression buffered(
        QStringLiteral("^\\s+Buffer Latency: ([0-9.]+) usec$"));
    for (const QString& line : pactl({"list", "sink-inputs"}).split(u'\n'))
        if (const auto match = buffered.match(line); match.hasMatch())
            latencies.push_back(match.captured(1).toDouble());
    return latencies;
}

// Small fragments, so that what was played shows up in the recording within milliseconds.
MonitorRecording::MonitorRecording(const SoundServer& server)
    : recorder_({server.address().toStdString(), "quavon_test.monitor", "quavon tests",
                 pa_sample_spec{PA_SAMPLE_S16LE, 44100, 1}, sizeof block_},
                block_, sizeof block_, [this](MonitorRecorder::Clock::time_point) { add(); }) {}

void MonitorRecording::add() {
    const std::lock_guard<std::mutex> hold(lock_);
    samples_.insert(samples_.end(), std::begin(block_), std::end(block_));
}

std::vector<int16_t> MonitorRecording::samples() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return samples_;
}

void MonitorRecording::clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    samples_.clear();
}

std::vector<int16_t> MonitorRecording::waitForSound(size_t count) const {
    // Real time, and the sound may take a moment to start on a loaded machine.
    const std::optional<std::vector<int16_t>> sound = ::waitForSound(
        [this] { return samples(); }, count, serverTimeout + std::chrono::seconds(count / 44100));
    if (!sound)
        fail(QStringLiteral("the monitor did not record %1 samples of sound").arg(count));
    return *sound;
}
