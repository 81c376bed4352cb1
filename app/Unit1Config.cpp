// Configuration download and upload.
#include "app/Unit1.h"

void TForm1::S3Click() {}
void TForm1::U1Click() {}
void TForm1::ConfigLineReply(const QByteArray&) {}
void TForm1::ConfigEndReply(const QByteArray&) {}
void TForm1::UploadDoneReply(const QByteArray&) {}
