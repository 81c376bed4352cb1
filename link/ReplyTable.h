#pragma once
// The reply kinds the main window's dispatcher knows, in the order it tests them.
#include <QByteArray>
#include <array>

class TForm1;
using ReplyHandler = void (TForm1::*)(const QByteArray& payload);

struct ReplyRoute {
    char kind;
    ReplyHandler handler;
};

extern const std::array<ReplyRoute, 16> ReplyRoutes;

// The handler of a reply kind, or nullptr: such a reply is dropped silently.
ReplyHandler FindReplyHandler(char kind);
