#pragma once
// The framework's default error box, and the guard that routes every error
// escaping a handler to it, so that no exception crosses Qt's event loop and
// the window goes on working after the box.
//
//   connectGuarded(button, &QPushButton::clicked, this, [this] { Btn_SendClick(); });

#include "text/exception.h"

#include <QObject>
#include <exception>
#include <type_traits>
#include <utility>

namespace platform::ui {

// errorBoxText(message) under the application title with the error icon,
// owned by the active window. A platform::Exception shows message(), any
// other exception what().
void showErrorBox(const std::exception& e);
// For an exception that is not a std::exception.
void showUnknownErrorBox();

// Runs the handler; every exception it raises ends in one error box.
template <class F> void guard(F&& handler) noexcept {
    try {
        try {
            std::forward<F>(handler)();
        } catch (const std::exception& e) {
            showErrorBox(e);
        } catch (...) {
            showUnknownErrorBox();
        }
    } catch (...) {
        // The box itself failed (out of memory): drop the error rather than
        // let it leave the event loop.
    }
}

namespace detail {
template <class Slot> auto guardedSlot(Slot&& slot) {
    return [slot = std::forward<Slot>(slot)](auto&&... args) mutable -> void {
        guard([&] {
            if constexpr (std::is_invocable_v<std::decay_t<Slot>&, decltype(args)...>)
                slot(std::forward<decltype(args)>(args)...);
            else
                slot();
        });
    };
}
} // namespace detail

// QObject::connect whose slot runs inside guard(). The slot takes the
// signal's arguments or none.
template <class Sender, class Signal, class Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* receiver,
                                       Slot&& slot, Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(sender, signal, receiver, detail::guardedSlot(std::forward<Slot>(slot)),
                            type);
}
template <class Sender, class Signal, class Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Slot&& slot) {
    return QObject::connect(sender, signal, sender, detail::guardedSlot(std::forward<Slot>(slot)));
}

} // namespace platform::ui
