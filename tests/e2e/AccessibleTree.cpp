// SPDX-License-Identifier: MIT
#include "AccessibleTree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// GoogleTest reports an exception that leaves the test body as a failure, so helpers that return a
// value, and the constructor, can stop a test from here. Being noreturn, it lets callers go on as
// if their check had held.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

} // namespace

// Returns only once the whole address has been read, so address() is complete for every finished
// object. If it throws, the destructor does not run, but QProcess's own destructor ends the
// daemon.
SessionBus::SessionBus(const QProcessEnvironment& environment) {
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        fail(QStringLiteral("a session bus needs a runtime folder of its own"));
    daemon_.setProcessEnvironment(environment);
    // With --nofork the daemon stays the direct child of this QProcess, so its state and
    // terminate() concern the daemon itself. --print-address=1 sends the address to standard
    // output.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(15000))
        fail(QStringLiteral("dbus-daemon did not start (Debian package dbus-daemon): %1")
                 .arg(daemon_.errorString()));
    const auto deadline = Clock::now() + 15s;
    // The newline marks the end of the address, as one read may bring only a part of it. Waiting
    // in slices of 100 ms lets the loop notice a daemon that has exited, or the deadline.
    while (!address_.endsWith('\n')) {
        if (daemon_.state() != QProcess::Running || Clock::now() > deadline)
            fail(QStringLiteral("dbus-daemon gave no address: %1")
                     .arg(QString::fromLocal8Bit(daemon_.readAllStandardError())));
        daemon_.waitForReadyRead(100);
        address_ += daemon_.readAllStandardOutput();
    }
}

// Asks the daemon to end, and kills it if it is still there after 5 seconds.
SessionBus::~SessionBus() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

// Needs a running test, since current_test_info() is null outside one. Slashes in the names of
// parameterized tests become underscores, so Prefix/Suite.Test/0 gives the single folder
// Prefix_Suite.Test_0.
QString artefactPath(const QString& name) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString folder =
        QStringLiteral(E2E_ARTIFACTS_DIR "/") +
        QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name())
            .replace(u'/', u'_');
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// Runs the client once and blocks until it ends, for at most 15 seconds to start and 30 to finish.
AccessibleTree readAccessibleTree(const QProcessEnvironment& environment, qint64 programId,
                                  const QString& name) {
    QProcess client;
    client.setProcessEnvironment(environment);
    // Debian's own Python, which has the pyatspi bindings.
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ATSPI_CLIENT), QString::number(programId)});
    if (!client.waitForStarted(15000) || !client.waitForFinished(30000))
        fail(QStringLiteral("the AT-SPI client did not run (Debian package python3-pyatspi)"));
    const QByteArray out = client.readAllStandardOutput();
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        fail(QStringLiteral("the AT-SPI client failed: %1")
                 .arg(QString::fromLocal8Bit(client.readAllStandardError())));
    // Saved before parsing, so the output can still be read when a line below is refused. A later
    // read with the same name overwrites it.
    QFile artefact(artefactPath(name));
    if (artefact.open(QIODevice::WriteOnly))
        artefact.write(out);
    AccessibleTree nodes;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        // Exactly five fields are accepted, so a name or description that itself contains the
        // separator makes the read fail.
        const QStringList fields = line.split(QStringLiteral(" | "));
        if (fields.size() != 5)
            fail(QStringLiteral("the AT-SPI client wrote a line it should not: %1").arg(line));
        // Two columns of indentation make one level: text that starts at column 4 has depth 2. The
        // role is trimmed afterwards, as it still carries that indentation.
        const qsizetype depth = line.indexOf(QRegularExpression(QStringLiteral("\\S"))) / 2;
        nodes.push_back({static_cast<int>(depth), fields[0].trimmed(), fields[1], fields[2],
                         fields[3], fields[4].split(u',', Qt::SkipEmptyParts)});
    }
    return nodes;
}

// The deadline is checked only after a read, so the tree is read at least once even when `within`
// is zero, and a slow client can make the call last longer.
std::optional<AccessibleTree> readAccessibleTreeWithin(
    const QProcessEnvironment& environment, qint64 programId, const QString& name,
    const std::function<bool(const AccessibleTree&)>& holds, std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    for (;;) {
        AccessibleTree nodes = readAccessibleTree(environment, programId, name);
        if (holds(nodes))
            return nodes;
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// Throws after 15 seconds without a match. The artefact then holds the last tree read, as each
// attempt writes to the same name.
AccessibleTree readAccessibleTreeUntil(const QProcessEnvironment& environment, qint64 programId,
                                       const QString& name,
                                       const std::function<bool(const AccessibleTree&)>& holds) {
    std::optional<AccessibleTree> nodes =
        readAccessibleTreeWithin(environment, programId, name, holds, 15s);
    if (!nodes)
        fail(QStringLiteral("the tree never showed what was awaited (see %1)").arg(name));
    return *std::move(nodes);
}

// Role and name must match exactly. The pointer leads into the caller's tree, so it is valid only
// while that tree lives unchanged.
const AccessibleNode* findNode(const AccessibleTree& tree, const QString& role,
                               const QString& name) {
    for (const AccessibleNode& node : tree)
        if (node.role == role && node.name == name)
            return &node;
    return nullptr;
}
