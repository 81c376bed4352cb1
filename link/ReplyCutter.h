#pragma once
// Cutting the receive buffer into replies.
#include <QByteArray>
#include <functional>

// A run of more than this many bytes without "~" is no reply: it is dropped.
constexpr int MaxPartialReply = 64 * 1024;

// As long as the buffer holds a "~": the kind is the buffer's first character,
// the payload runs from the second character up to the first "~", and the
// reply is taken out of the buffer before route(kind, payload) runs. The
// buffer is read afresh on every pass, so a nested call (a handler that runs
// a modal box) and the outer one share the work correctly. An exception from
// route ends the loop; complete replies still in the buffer stay there. On
// every exit the partial reply at the buffer's end is dropped once it is
// longer than MaxPartialReply.
void CutReplies(QByteArray& buffer, const std::function<void(char kind, const QByteArray& payload)>& route);
