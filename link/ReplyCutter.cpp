#include "link/ReplyCutter.h"

void CutReplies(QByteArray& buffer, const std::function<void(char, const QByteArray&)>& route)
{
    for (;;) {
        const qsizetype end = buffer.indexOf('~');
        if (end < 0)
            break;
        const char kind = buffer.at(0);
        const QByteArray payload = end > 0 ? buffer.mid(1, end - 1) : QByteArray();
        buffer.remove(0, end + 1);
        route(kind, payload);
    }
    if (buffer.size() > MaxPartialReply)
        buffer.clear();
}
