#pragma once
// Test programs start the application as the real program does (application
// object, title, every window), install the recording dialog layer, and then
// run the test classes registered with KOVA_TEST.
#include "support/Waits.h"

#include <QObject>
#include <functional>

using TestFactory = std::function<QObject*()>;
int RegisterTest(TestFactory factory);

#define KOVA_TEST(Class) \
    static const int kovaTestRegistration_##Class = RegisterTest([] { return new Class; });
