// The PWM map's column reply, handled for the map editor.
#include "app/Unit1.h"

void TForm1::PwmMapColumnReply(const QByteArray&) {}
