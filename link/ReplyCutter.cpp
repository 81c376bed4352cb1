#include "link/ReplyCutter.h"

#include <QScopeGuard>

void CutReplies(QByteArray& buffer, const std::function<void(char, const QByteArray&)>& route)
{
    // However the loop ends, a run without "~" behind the last complete reply
    // is bounded; the complete replies before it stay.
    const auto bound = qScopeGuard([&buffer] {
        const qsizetype rest = buffer.size() - (buffer.lastIndexOf('~') + 1);
        if (rest > MaxPartialReply)
            buffer.chop(rest);
    });
    for (;;) {
        const qsizetype end = buffer.indexOf('~');
        if (end < 0)
            break;
        const char kind = buffer.at(0);
        const QByteArray payload = end > 0 ? buffer.mid(1, end - 1) : QByteArray();
        buffer.remove(0, end + 1);
        route(kind, payload);
    }
}
