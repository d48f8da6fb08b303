/*
 * Starts a private D-Bus session daemon, switches accessibility on through it, and connects to the
 * accessibility bus that it reports. Accessible holds a connection name, a service and an object
 * path. It turns each query into one blocking D-Bus call and returns empty, zero or false when the
 * call fails. AccessibilityBus owns the daemon's process group and both named connections. Its
 * application method polls the registry root for a top-level child with a given name.
 */
#include "desktop/accessibilitybus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testdesktop {

namespace {

using namespace std::chrono_literals;

// The prefix of every AT-SPI interface name. interfaces() strips it from the names it returns.
const QString kAtspi = QStringLiteral("org.a11y.atspi.");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// Each blocking call waits at most this long before it counts as failed.
constexpr int kCallTimeout = 10000; // ms

// Decodes an array of (service, object path) structures, as GetChildren returns, into pairs of
// plain strings.
std::vector<std::pair<QString, QString>> references(const QVariant& reply) {
    std::vector<std::pair<QString, QString>> out;
    const auto arg = reply.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.emplace_back(service, path.path());
    }
    arg.endArray();
    return out;
}

// Sends SIGTERM to the whole group, using the negative pid. It then waits up to 200 × 10 ms = 2 s
// for the leader to exit. SIGKILL follows for any member still running, and -1 makes a second call
// do nothing.
void stopGroup(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
    pid = -1;
}

} // namespace

Accessible::Accessible(QString connection, QString service, QString path)
    : m_connection(std::move(connection)), m_service(std::move(service)), m_path(std::move(path)) {}

QList<QVariant> Accessible::call(const QString& interface, const QString& method,
                                 const QList<QVariant>& arguments) const {
    QDBusMessage m = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
    m.setArguments(arguments);
    // The connection is looked up by the name it was opened under. An error reply or a timeout
    // gives an empty list.
    const QDBusMessage reply = QDBusConnection(m_connection).call(m, QDBus::Block, kCallTimeout);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
}

QVariant Accessible::property(const QString& interface, const QString& name) const {
    // Reads a property through the standard Properties.Get with the full interface name. The value
    // comes back wrapped in a QDBusVariant.
    const QList<QVariant> reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {kAtspi + interface, name});
    return reply.isEmpty() ? QVariant() : reply.front().value<QDBusVariant>().variant();
}

QString Accessible::name() const {
    return property(QStringLiteral("Accessible"), QStringLiteral("Name")).toString();
}

QString Accessible::role() const {
    const QList<QVariant> reply = call(kAtspi + "Accessible", QStringLiteral("GetRoleName"));
    return reply.isEmpty() ? QString() : reply.front().toString();
}

QStringList Accessible::interfaces() const {
    const QList<QVariant> reply = call(kAtspi + "Accessible", QStringLiteral("GetInterfaces"));
    QStringList out;
    // "org.a11y.atspi.Text" becomes "Text".
    for (const QString& name : reply.isEmpty() ? QStringList() : reply.front().toStringList())
        out << QString(name).remove(kAtspi);
    return out;
}

bool Accessible::has(State state) const {
    // The state set is an array of 32-bit words. Bit n sits in word n/32 at bit n%32, so state 35
    // is word 1, bit 3. A word missing from the reply reads as not set.
    const QList<QVariant> reply = call(kAtspi + "Accessible", QStringLiteral("GetState"));
    if (reply.isEmpty())
        return false;
    std::vector<std::uint32_t> words;
    const auto arg = reply.front().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        std::uint32_t word = 0;
        arg >> word;
        words.push_back(word);
    }
    arg.endArray();
    const auto bit = static_cast<std::size_t>(state);
    return bit / 32 < words.size() && (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

std::vector<Accessible> Accessible::children() const {
    const QList<QVariant> reply = call(kAtspi + "Accessible", QStringLiteral("GetChildren"));
    std::vector<Accessible> out;
    if (!reply.isEmpty())
        for (const auto& [service, path] : references(reply.front()))
            out.emplace_back(m_connection, service, path);
    return out;
}

std::optional<Accessible>
Accessible::find(const std::function<bool(const Accessible&)>& test) const {
    // Searches depth-first, testing each node before its children, and stops at the first match.
    // Each level costs one GetChildren call.
    if (test(*this))
        return *this;
    for (const Accessible& child : children())
        if (std::optional<Accessible> found = child.find(test))
            return found;
    return std::nullopt;
}

std::vector<Accessible>
Accessible::findAll(const std::function<bool(const Accessible&)>& test) const {
    std::vector<Accessible> out;
    // Visits nodes in the same order as find, but collects every match.
    if (test(*this))
        out.push_back(*this);
    for (const Accessible& child : children())
        for (Accessible& found : child.findAll(test))
            out.push_back(std::move(found));
    return out;
}

QRect Accessible::extents() const {
    const QList<QVariant> reply = call(kAtspi + "Component", QStringLiteral("GetExtents"),
                                       {QVariant::fromValue(std::uint32_t(0))}); // screen
    if (reply.isEmpty())
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    const auto arg = reply.front().value<QDBusArgument>();
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return QRect(x, y, w, h);
}

QString Accessible::text() const {
    // Offsets 0 to -1 ask for the whole text.
    const QList<QVariant> reply = call(kAtspi + "Text", QStringLiteral("GetText"), {0, -1});
    return reply.isEmpty() ? QString() : reply.front().toString();
}

int Accessible::characterCount() const {
    return property(QStringLiteral("Text"), QStringLiteral("CharacterCount")).toInt();
}

bool Accessible::setTextContents(const QString& text) const {
    const QList<QVariant> reply =
        call(kAtspi + "EditableText", QStringLiteral("SetTextContents"), {text});
    return !reply.isEmpty() && reply.front().toBool();
}

bool Accessible::insertText(int position, const QString& text) const {
    const QList<QVariant> reply = call(kAtspi + "EditableText", QStringLiteral("InsertText"),
                                       {position, text, static_cast<int>(text.size())});
    return !reply.isEmpty() && reply.front().toBool();
}

bool Accessible::deleteText(int start, int end) const {
    const QList<QVariant> reply =
        call(kAtspi + "EditableText", QStringLiteral("DeleteText"), {start, end});
    return !reply.isEmpty() && reply.front().toBool();
}

bool Accessible::press() const {
    // Runs action 0, the object's first action.
    const QList<QVariant> reply = call(kAtspi + "Action", QStringLiteral("DoAction"), {0});
    return !reply.isEmpty() && reply.front().toBool();
}

AccessibilityBus::AccessibilityBus(const std::string& display) {
    // The process id plus a per-process counter give each bus its own connection names, so several
    // buses in one process do not share a connection.
    static std::atomic<int> count{0};
    const QString tag = QString::number(::getpid()) + "-" + QString::number(count++);
    m_session = "test-session-" + tag;
    m_accessibility = "test-accessibility-" + tag;

    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    m_daemon = fork();
    if (m_daemon < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (m_daemon == 0) {
        // A group of its own: the accessibility bus that it starts on
        // demand goes with it.
        setpgid(0, 0);
        setenv("DISPLAY", display.c_str(), 1);
        // stdin and stderr go to /dev/null, and stdout goes to the pipe, so only the printed
        // address reaches the parent.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        dup2(fds[1], 1);
        // Leaves only stdout holding the pipe's write end, so the parent sees end-of-file once the
        // daemon exits or the exec fails.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--print-address=1", nullptr);
        // If the exec fails, exiting prints no address, and the parent's read ends.
        _exit(127);
    }
    // The parent also sets the group, so the group exists before any stopGroup call, whichever of
    // parent and child runs first.
    setpgid(m_daemon, m_daemon);
    // The parent closes its write end; otherwise read would never return 0.
    close(fds[1]);
    std::string address;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Reads until a full line arrives or 20 s pass, polling in 100 ms steps.
    while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        address.append(buf, std::size_t(n));
    }
    close(fds[0]);
    // Only the first line is the address. Text without a newline is treated as no address.
    if (const std::size_t end = address.find('\n'); end != std::string::npos)
        address.resize(end);
    else
        address.clear();
    if (address.empty()) {
        stopGroup(m_daemon);
        throw std::runtime_error("dbus-daemon did not start (is the dbus-daemon package "
                                 "installed?)");
    }
    m_address = address;

    // As a screen reader does when it starts: accessibility on, then the
    // accessibility bus's address.
    QDBusConnection session =
        QDBusConnection::connectToBus(QString::fromStdString(m_address), m_session);
    const QString a11y = QStringLiteral("org.a11y.Bus");
    const QString bus = QStringLiteral("/org/a11y/bus");
    QDBusMessage enable = QDBusMessage::createMethodCall(
        a11y, bus, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    enable.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                         QVariant::fromValue(QDBusVariant(true))});
    // Setting IsEnabled through the org.a11y.Bus name starts the accessibility bus through the
    // session daemon.
    const QDBusMessage enabled = session.call(enable, QDBus::Block, kCallTimeout);
    const QDBusMessage where =
        session.call(QDBusMessage::createMethodCall(a11y, bus, a11y, QStringLiteral("GetAddress")),
                     QDBus::Block, kCallTimeout);
    // A throwing constructor runs no destructor, so the connection and the daemon group are
    // released here before the throw.
    if (enabled.type() != QDBusMessage::ReplyMessage ||
        where.type() != QDBusMessage::ReplyMessage || where.arguments().isEmpty()) {
        QDBusConnection::disconnectFromBus(m_session);
        stopGroup(m_daemon);
        throw std::runtime_error(
            "the accessibility bus did not start (is the at-spi2-core package installed?): " +
            (enabled.errorMessage() + where.errorMessage()).toStdString());
    }
    // Accessible objects later reach this connection by the name m_accessibility.
    QDBusConnection::connectToBus(where.arguments().front().toString(), m_accessibility);
}

AccessibilityBus::~AccessibilityBus() {
    // The connections are closed before the daemon group is stopped.
    QDBusConnection::disconnectFromBus(m_accessibility);
    QDBusConnection::disconnectFromBus(m_session);
    stopGroup(m_daemon);
}

std::optional<Accessible> AccessibilityBus::application(const QString& name,
                                                        std::chrono::milliseconds limit) const {
    // The registry's root object; its children are the running applications.
    const Accessible desktop(m_accessibility, kRegistry, kRoot);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A do-while scans at least once even with a zero limit. Scans are 50 ms apart, and the first
    // child whose name matches exactly is returned.
    do {
        for (const Accessible& app : desktop.children())
            if (app.name() == name)
                return app;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

} // namespace testdesktop
