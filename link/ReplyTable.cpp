/*
 * Maps each reply kind character to the main-window member function that handles it, found by a
 * linear search.
 */
#include "link/ReplyTable.h"

#include "app/Unit1.h"

// The sixteen kinds here are all distinct. FindReplyHandler stops at the first match, so a kind
// added twice would reach only its earlier handler.
const std::array<ReplyRoute, 16> ReplyRoutes{{
    {'q', &TForm1::GreetingReply},
    {'g', &TForm1::MainOptionsReply},
    {'x', &TForm1::ConfigEndReply},
    {'z', &TForm1::ConfigLineReply},
    {'c', &TForm1::UploadDoneReply},
    {'h', &TForm1::AirTempLiveReply},
    {'v', &TForm1::MapLiveReply},
    {'m', &TForm1::MapInputReply},
    {'d', &TForm1::InputSignalReply},
    {'n', &TForm1::EngineRotationReply},
    {'b', &TForm1::OutCutReply},
    {'l', &TForm1::ThrottleCalibrationReply},
    {'k', &TForm1::ThrottleLiveReply},
    {'j', &TForm1::AirTempCurveReply},
    {'e', &TForm1::PwmMapColumnReply},
    {'r', &TForm1::LiveDataReply},
}};

ReplyHandler FindReplyHandler(char kind)
{
    for (const ReplyRoute& route : ReplyRoutes)
        if (route.kind == kind)
            return route.handler;
    // An unknown kind gives nullptr, which the caller must test before calling through the member
    // pointer.
    return nullptr;
}
