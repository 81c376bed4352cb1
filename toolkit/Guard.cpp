/*
 * Turns a caught exception into error box text and shows it through the dialog gate. The text is
 * the toolkit message, "Out of memory", the standard what() text, or "Unknown error".
 */
#include "toolkit/Guard.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Exceptions.h"

QString ErrorBoxText(const QString& message)
{
    // Compares UTF-16 code units: "Port busy" becomes "Port busy.", while "(timeout)" ends in ")",
    // which sorts before ".", so it stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const QString& message) { Dialogs().ShowError(ErrorBoxText(message)); }

void ShowCurrentException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        ShowErrorBox(e.Message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
}
