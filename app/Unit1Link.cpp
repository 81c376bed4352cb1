// Connection, greeting and liveness of the main window.
#include "app/Unit1.h"

void TForm1::Button1Click() {}
void TForm1::Timer1Timer() {}
void TForm1::Timer2Timer() {}
void TForm1::disable1sec() {}
void TForm1::second_disableTimer() {}
void TForm1::GreetingReply(const QByteArray&) {}
