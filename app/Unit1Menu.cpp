// The live-data panel and the main menu of the main window.
#include "app/Unit1.h"

void TForm1::LiveDataReply(const QByteArray&) {}
void TForm1::Options1Click() {}
void TForm1::I1Click() {}
void TForm1::M1Click() {}
void TForm1::R1Click() {}
void TForm1::T3Click() {}
void TForm1::A1Click() {}
void TForm1::N2Click() {}
void TForm1::MAPxPWM1Click() {}
void TForm1::Gpaph1Click() {}
void TForm1::ToolButton1Click() {}
void TForm1::ToolButton2Click() {}
void TForm1::ToolButton3Click() {}
void TForm1::SpeedButton1Click() {}
void TForm1::N1Click() {}
