#pragma once
// Handler failures are exceptions. Every place where Qt calls into our code
// (signal connections, timer ticks, the receive dispatch, creation handlers)
// runs the handler through Guarded(), which turns an exception into the error
// box, so that no exception ever crosses Qt's own code.
#include <QObject>
#include <QString>
#include <exception>
#include <utility>

// The error box's text: a final "." is added when the last character sorts after ".".
QString ErrorBoxText(const QString& message);
void ShowErrorBox(const QString& message);
void ShowCurrentException(std::exception_ptr error);

template <class F>
void Guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowCurrentException(std::current_exception());
    }
}

// connect() with the handler wrapped in Guarded().
template <class Sender, class Signal, class F>
QMetaObject::Connection Bind(Sender* sender, Signal signal, QObject* context, F handler)
{
    return QObject::connect(sender, signal, context, [handler](auto&&...) { Guarded(handler); });
}
