// Replies of the parameter dialogs, handled for their windows.
#include "app/Unit1.h"

#include "toolkit/Clock.h"

void TForm1::MainOptionsReply(const QByteArray&)
{
    // A sign of life for the liveness check, before anything is read.
    LastReplyTime = Clock::Now();
}
void TForm1::AirTempLiveReply(const QByteArray&) {}
void TForm1::MapLiveReply(const QByteArray&) {}
void TForm1::MapInputReply(const QByteArray&) {}
void TForm1::InputSignalReply(const QByteArray&) {}
void TForm1::EngineRotationReply(const QByteArray&) {}
void TForm1::OutCutReply(const QByteArray&) {}
void TForm1::ThrottleCalibrationReply(const QByteArray&) {}
void TForm1::ThrottleLiveReply(const QByteArray&) {}
void TForm1::AirTempCurveReply(const QByteArray&) {}
