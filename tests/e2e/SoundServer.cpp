// SPDX-License-Identifier: MIT
#include "SoundServer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
        resume(); // a held server takes no SIGTERM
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

void SoundServer::pause() {
    ::kill(static_cast<pid_t>(daemon_.processId()), SIGSTOP);
}

void SoundServer::resume() {
    ::kill(static_cast<pid_t>(daemon_.processId()), SIGCONT);
}

HungSoundServer::HungSoundServer() {
    if (!folder_.isValid())
        fail(QStringLiteral("no folder for the hung sound server"));
    QDir folder(folder_.path());
    folder.mkpath(QStringLiteral("runtime/pulse"));
    folder.mkpath(QStringLiteral("home"));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile configFile(folder.filePath(QStringLiteral("client.conf")));
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(clientConfig) < 0)
        fail(QStringLiteral("cannot write the client configuration"));
    configFile.close();
    const QByteArray socketPath =
        folder.filePath(QStringLiteral("runtime/pulse/native")).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(socketPath.size()) >= sizeof address.sun_path)
        fail(QStringLiteral("the socket's path is too long"));
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        fail(QStringLiteral("cannot listen at %1").arg(QString::fromLocal8Bit(socketPath)));
    thread_ = std::thread(&HungSoundServer::accept, this);
}

HungSoundServer::~HungSoundServer() {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    for (const int fd : connections_)
        ::close(fd);
    for (const int fd : {listener_, stop_[0], stop_[1]})
        ::close(fd);
}

void HungSoundServer::accept() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN))
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            connections_.push_back(connection); // held open, never read, never answered
    }
}

void HungSoundServer::addTo(QProcessEnvironment& environment) const {
    const QDir folder(folder_.path());
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY",
                             "PULSE_SERVER", "PULSE_SINK", "PULSE_PROP", "AUDIODEV"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath("runtime"));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder.filePath("runtime/pulse"));
    environment.insert(QStringLiteral("HOME"), folder.filePath("home"));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), folder.filePath("client.conf"));
}

QStringList SoundServer::sinkInputs() const {
    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.start(QStringLiteral("pactl"), {"--server=" + address(), "list", "short", "sink-inputs"});
    if (!pactl.waitForFinished(15000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        fail(QStringLiteral("pactl list short sink-inputs failed: %1")
                 .arg(QString::fromLocal8Bit(pactl.readAllStandardError())));
    return QString::fromLocal8Bit(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

MonitorRecording::MonitorRecording(const SoundServer& server) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 1};
    // Small fragments, so that what was played shows up in the recording within milliseconds.
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<uint32_t>(-1);
    buffering.fragsize = 441 * sizeof(int16_t);
    int error = 0;
    const QByteArray address = server.address().toLocal8Bit();
    pa_simple* stream =
        pa_simple_new(address.constData(), "quavon tests", PA_STREAM_RECORD, "quavon_test.monitor",
                      "monitor", &format, nullptr, &buffering, &error);
    if (!stream)
        fail(QStringLiteral("cannot record the sink's monitor: %1").arg(pa_strerror(error)));
    thread_ = std::thread(&MonitorRecording::record, this, stream);
}

MonitorRecording::~MonitorRecording() {
    stopping_ = true;
    thread_.join();
}

void MonitorRecording::record(void* stream) {
    auto* input = static_cast<pa_simple*>(stream);
    int16_t block[441];
    int error = 0;
    while (!stopping_ && pa_simple_read(input, block, sizeof block, &error) == 0) {
        const std::lock_guard<std::mutex> hold(lock_);
        samples_.insert(samples_.end(), block, block + std::size(block));
    }
    pa_simple_free(input);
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
    const auto deadline = Clock::now() + serverTimeout + std::chrono::seconds(count / 44100);
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            const auto first =
                std::find_if(samples_.begin(), samples_.end(), [](int16_t s) { return s != 0; });
            if (samples_.end() - first >= static_cast<std::ptrdiff_t>(count))
                return std::vector<int16_t>(first, first + static_cast<std::ptrdiff_t>(count));
        }
        if (Clock::now() > deadline)
            fail(QStringLiteral("the monitor did not record %1 samples of sound").arg(count));
        std::this_thread::sleep_for(10ms);
    }
}
