// The window for people without a mouse or without sight: a real AT-SPI client reads the running
// program's accessible tree, and the note menu is opened and used from the keyboard alone.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "DesktopSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString artefactPath(const QString& name) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString folder =
        QStringLiteral(E2E_ARTIFACTS_DIR "/") +
        QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name())
            .replace(u'/', u'_');
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// A D-Bus session bus of the test's own. The accessibility bus and its registry are started by
// it on demand (at-spi2-core's at-spi-bus-launcher), and end with it.
class SessionBus {
  public:
    SessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_.waitForStarted(15000))
            fail(QStringLiteral("dbus-daemon did not start (Debian package dbus-daemon): %1")
                     .arg(daemon_.errorString()));
        const auto deadline = Clock::now() + 15s;
        while (!address_.endsWith('\n')) {
            if (daemon_.state() != QProcess::Running || Clock::now() > deadline)
                fail(QStringLiteral("dbus-daemon gave no address: %1")
                         .arg(QString::fromLocal8Bit(daemon_.readAllStandardError())));
            daemon_.waitForReadyRead(100);
            address_ += daemon_.readAllStandardOutput();
        }
    }
    ~SessionBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    QString address() const { return QString::fromLatin1(address_.trimmed()); }

  private:
    QProcess daemon_;
    QByteArray address_;
};

// One object of the tree as the client read it.
struct Node {
    int depth;
    QString role, name, description, value;
    QStringList states;
};

class E2eScreenReader : public DesktopSession {
  protected:
    void SetUp() override {
        DesktopSession::SetUp();
        bus_ = std::make_unique<SessionBus>();
        setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
        // Qt serves the tree only while a reader asks for it; the client does not say so.
        setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    void TearDown() override {
        DesktopSession::TearDown();
        bus_.reset();
    }

    // The program's tree as the AT-SPI client reads it now, also saved as the artefact <name>.
    std::vector<Node> readTree(const QString& name) {
        QProcess client;
        client.setProcessEnvironment(environment());
        // Debian's own Python, which has the pyatspi bindings.
        client.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ATSPI_CLIENT), QString::number(programId())});
        if (!client.waitForStarted(15000) || !client.waitForFinished(30000))
            fail(QStringLiteral("the AT-SPI client did not run"));
        const QByteArray out = client.readAllStandardOutput();
        if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            fail(QStringLiteral("the AT-SPI client failed: %1")
                     .arg(QString::fromLocal8Bit(client.readAllStandardError())));
        QFile artefact(artefactPath(name));
        if (artefact.open(QIODevice::WriteOnly))
            artefact.write(out);
        std::vector<Node> nodes;
        for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QStringLiteral(" | "));
            if (fields.size() != 5)
                fail(QStringLiteral("the AT-SPI client wrote a line it should not: %1").arg(line));
            const qsizetype depth = line.indexOf(QRegularExpression(QStringLiteral("\\S"))) / 2;
            nodes.push_back({static_cast<int>(depth), fields[0].trimmed(), fields[1], fields[2],
                             fields[3], fields[4].split(u',', Qt::SkipEmptyParts)});
        }
        return nodes;
    }

    // Reads the tree until `holds` is true of it (the program takes keys in its own time).
    std::vector<Node> readTreeUntil(const QString& name,
                                    const std::function<bool(const std::vector<Node>&)>& holds) {
        const auto deadline = Clock::now() + 15s;
        for (;;) {
            std::vector<Node> nodes = readTree(name);
            if (holds(nodes))
                return nodes;
            if (Clock::now() > deadline)
                fail(QStringLiteral("the tree never showed what was awaited (see %1)").arg(name));
            std::this_thread::sleep_for(20ms);
        }
    }

    static const Node* find(const std::vector<Node>& nodes, const QString& role,
                            const QString& name) {
        for (const Node& node : nodes)
            if (node.role == role && node.name == name)
                return &node;
        return nullptr;
    }

  private:
    std::unique_ptr<SessionBus> bus_;
};

TEST_F(E2eScreenReader, EveryControlHasANameAndTheSlidersAndLampsReadAsTheWindowShowsThem) {
    start();
    const std::vector<Node> tree = readTreeUntil(QStringLiteral("atspi-tree.txt"), [](auto& t) {
        return find(t, QStringLiteral("dialog"), QStringLiteral("Quavon")) != nullptr;
    });
    QStringList focusable;
    for (const Node& node : tree)
        if (node.states.contains(QStringLiteral("focusable")) &&
            node.states.contains(QStringLiteral("showing")))
            focusable << node.name;
    focusable.sort();
    QStringList controls{
        "Sine",      "Sawtooth",    "Square",  "Frequency", "Gate",
        "Mix",       "Quit",        "About",   "Play",      "Export length in seconds",
        "Export...", "Modulate...", "Preview", "Select..."};
    controls.sort();
    EXPECT_EQ(focusable, controls);
    const struct {
        const char* role;
        const char* name;
        const char* description;
        const char* value;
    } expected[] = {
        {"slider", "Frequency", "440.00 Hz", "440"}, {"slider", "Gate", "-80.0 dB", "-80"},
        {"slider", "Mix", "50 % wet", "50"},         {"text", "Export length in seconds", "", "-"},
        {"image", "Play lamp", "Stopped", "-"},      {"image", "Preview lamp", "Stopped", "-"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const Node* node = find(tree, QString::fromLatin1(e.role), QString::fromLatin1(e.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->description, e.description);
        EXPECT_EQ(node->value, e.value);
    }

    // The focus starts on Sine; Tab moves it to the frequency slider. Two arrow steps, then Play.
    focus(mainWindow);
    keys({"Tab", "Right", "Right", "alt+p"});
    // Play's lamp and the controls it disables may reach the client one after the other.
    const std::vector<Node> after =
        readTreeUntil(QStringLiteral("atspi-tree-after-keys.txt"), [](auto& t) {
            const Node* lamp = find(t, QStringLiteral("image"), QStringLiteral("Play lamp"));
            const Node* slider = find(t, QStringLiteral("slider"), QStringLiteral("Frequency"));
            return lamp && lamp->description == QLatin1String("Playing") && slider &&
                   !slider->states.contains(QStringLiteral("enabled"));
        });
    const Node* frequency = find(after, QStringLiteral("slider"), QStringLiteral("Frequency"));
    EXPECT_EQ(frequency->description, "442.00 Hz");
    EXPECT_EQ(frequency->value, "442");
    const Node* readout = find(after, QStringLiteral("label"), QStringLiteral("442.00 Hz"));
    EXPECT_NE(readout, nullptr);
    keys({"alt+p"}); // stop
    quit();
}

struct MenuRequest {
    const char* name;
    const char* key;
};

void PrintTo(const MenuRequest& r, std::ostream* out) {
    *out << r.name;
}

class E2eKeyboardNoteMenu : public DesktopSession, public testing::WithParamInterface<MenuRequest> {
  protected:
    // The program's one shown window besides the main window (a menu has no title to find it by).
    QString otherWindow() {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"),
                      {"search", "--all", "--onlyvisible", "--pid", QString::number(programId())});
        if (!xdotool.waitForFinished(15000))
            fail(QStringLiteral("xdotool search did not finish"));
        const QString out = QString::fromLatin1(xdotool.readAllStandardOutput());
        for (const QString& window : out.split(u'\n', Qt::SkipEmptyParts))
            if (window != mainWindow)
                return window;
        fail(QStringLiteral("no window besides the main window"));
    }
};

TEST_P(E2eKeyboardNoteMenu, OpensAtTheFrequencySliderAndPicksANoteWithArrowsAndEnter) {
    start();
    focus(mainWindow);
    keys({"Tab", GetParam().key}); // the frequency slider has the focus
    waitForWindowCount(2);
    const QString menu = otherWindow();
    screenshot(QStringLiteral("note-menu-from-keys"));
    // The slider's place in the window, from the layout; the menu's corner is at the thumb.
    const QRect window = geometry(mainWindow);
    const QPoint corner = geometry(menu).topLeft() - window.topLeft();
    const QRect slider(17, 91, 180, 36); // dialog units 11, 56, 120, 22
    EXPECT_TRUE(slider.contains(corner))
        << "the menu opened at " << corner.x() << ", " << corner.y() << " in the window";
    keys({"Down", "Down", "Down", "Down", "Right"}); // octaves 6, 5, 4, 3, into 3
    waitForWindowCount(3);
    keys({"Down", "Return"}); // C# of octave 3: 276.68 Hz on the slider
    waitForWindowCount(1);
    quit();
    Profile expected = defaultProfile();
    expected["Zeb Info/zebFreq"] = "276";
    EXPECT_EQ(readProfile(), expected);
}

INSTANTIATE_TEST_SUITE_P(, E2eKeyboardNoteMenu,
                         testing::Values(MenuRequest{"MenuKey", "Menu"},
                                         MenuRequest{"ShiftF10", "shift+F10"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
