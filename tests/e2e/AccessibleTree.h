// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DesktopSession.h"

// A D-Bus session bus of a test's own. The accessibility bus and its registry are started by it
// on demand (at-spi2-core's at-spi-bus-launcher), and end with it. They run in `environment`,
// whose XDG_RUNTIME_DIR must be the test's own: the accessibility bus's socket is made there.
class SessionBus {
  public:
    explicit SessionBus(const QProcessEnvironment& environment);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    QString address() const { return QString::fromLatin1(address_.trimmed()); }

  private:
    QProcess daemon_;
    QByteArray address_;
};

// One object of a program's accessible tree as an AT-SPI client read it.
struct AccessibleNode {
    int depth;
    QString role, name, description, value; // value "-" when the object has none
    QStringList states;
};
using AccessibleTree = std::vector<AccessibleNode>;

// The tree of the program with this process id as a real AT-SPI client (pyatspi) reads it now,
// in an environment that names the session bus; also saved as the test's artefact `name`.
AccessibleTree readAccessibleTree(const QProcessEnvironment& environment, qint64 programId,
                                  const QString& name);

// Reads the tree until `holds` is true of it (the program takes keys in its own time).
AccessibleTree readAccessibleTreeUntil(const QProcessEnvironment& environment, qint64 programId,
                                       const QString& name,
                                       const std::function<bool(const AccessibleTree&)>& holds);
// The same for at most `within`: the tree that held, or nothing.
std::optional<AccessibleTree> readAccessibleTreeWithin(
    const QProcessEnvironment& environment, qint64 programId, const QString& name,
    const std::function<bool(const AccessibleTree&)>& holds, std::chrono::milliseconds within);

// The first object of the tree with this role and name, or nullptr.
const AccessibleNode* findNode(const AccessibleTree& tree, const QString& role,
                               const QString& name);

// A file of the current test in the artefacts folder (made when missing).
QString artefactPath(const QString& name);

// A DesktopSession whose program serves its accessible tree on a session bus of the test's own,
// for a real AT-SPI client to read.
class ScreenReaderSession : public DesktopSession {
  protected:
    void SetUp() override {
        DesktopSession::SetUp();
        bus_ = std::make_unique<SessionBus>(environment());
    }
    void adjustEnvironment(QProcessEnvironment& environment) const override {
        if (bus_)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        // Qt serves the tree only while a reader asks for it; the client does not say so.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    void TearDown() override {
        DesktopSession::TearDown();
        bus_.reset();
    }

    AccessibleTree readTree(const QString& name) {
        return readAccessibleTree(environment(), programId(), name);
    }
    AccessibleTree readTreeUntil(const QString& name,
                                 const std::function<bool(const AccessibleTree&)>& holds) {
        return readAccessibleTreeUntil(environment(), programId(), name, holds);
    }
    static const AccessibleNode* find(const AccessibleTree& tree, const QString& role,
                                      const QString& name) {
        return findNode(tree, role, name);
    }

  private:
    std::unique_ptr<SessionBus> bus_;
};
