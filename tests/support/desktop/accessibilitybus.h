#pragma once
// What a screen reader, an on-screen keyboard or a test driver meets of the
// programs on a test's desktop: a session bus of the test's own with the
// accessibility bus (AT-SPI) on it, switched on as a screen reader switches
// it on, and the programs' elements read and driven over it, call by call,
// as such a tool does.
//
//   testdesktop::AccessibilityBus bus(x.display());
//   runWith("DBUS_SESSION_BUS_ADDRESS", bus.sessionAddress());
//   auto app = bus.application("portlook");         // once it is on the bus
//   auto box = app->find([](const Accessible& e) { return e.role() == "text"; });
//   box->insertText(0, "01 03");

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testdesktop {

// One element on the accessibility bus.
class Accessible {
public:
    // The few states the tests read (AT-SPI's numbers).
    enum class State { Editable = 7, Enabled = 8, Focused = 12, MultiLine = 17, Showing = 25 };

    Accessible(QString connection, QString service, QString path);

    QString name() const;
    // AT-SPI's role name: "text", "dialog", "popup menu", "menu item".
    QString role() const;
    // The interfaces it offers, without the "org.a11y.atspi." in front:
    // "Text", "EditableText", "Action".
    QStringList interfaces() const;
    bool offers(const QString& interface) const { return interfaces().contains(interface); }
    bool has(State state) const;
    std::vector<Accessible> children() const;
    // Depth first, this element first.
    std::optional<Accessible> find(const std::function<bool(const Accessible&)>& test) const;
    std::vector<Accessible> findAll(const std::function<bool(const Accessible&)>& test) const;
    // On the screen.
    QRect extents() const;
    const QString& path() const { return m_path; }

    // Text: the whole text, as a reader gets it.
    QString text() const;
    int characterCount() const;
    // EditableText: whether the element took the edit.
    bool setTextContents(const QString& text) const;
    bool insertText(int position, const QString& text) const;
    bool deleteText(int start, int end) const;
    // Action: its first action ("Press" for a button or a menu item), and
    // whether the element answered within the call's time.
    bool press() const;

private:
    QVariant property(const QString& interface, const QString& name) const;
    QList<QVariant> call(const QString& interface, const QString& method,
                         const QList<QVariant>& arguments = {}) const;

    QString m_connection;
    QString m_service;
    QString m_path;
};

class AccessibilityBus {
public:
    // A session bus for programs shown on `display`; throws
    // std::runtime_error when it or the accessibility bus cannot start (the
    // dbus-daemon and at-spi2-core packages).
    explicit AccessibilityBus(const std::string& display);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS of the programs the test starts.
    const std::string& sessionAddress() const { return m_address; }

    // The application of that name once it is on the bus, or nullopt
    // after `limit`.
    std::optional<Accessible>
    application(const QString& name,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    pid_t m_daemon = -1;
    std::string m_address;
    QString m_session; // the test's connections to the two buses
    QString m_accessibility;
};

} // namespace testdesktop
