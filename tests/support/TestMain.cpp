#include "support/TestMain.h"

#include "app/KOVA.h"
#include "support/FakeDialogs.h"
#include "toolkit/TApplication.h"

#include <QTest>
#include <memory>
#include <vector>

namespace {
std::vector<TestFactory>& Registry()
{
    static std::vector<TestFactory> registry;
    return registry;
}
} // namespace

int RegisterTest(TestFactory factory)
{
    Registry().push_back(std::move(factory));
    return int(Registry().size());
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No port of this machine should turn up in the port list of a test.
    qputenv("KOVA_EXTRA_PORTS", "");
    TApplication application(argc, argv);
    InitApplication();
    SetDialogs(&TestDialogs());
    CreateForms();
    int failed = 0;
    for (const TestFactory& factory : Registry()) {
        std::unique_ptr<QObject> test(factory());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    SetDialogs(nullptr);
    return failed == 0 ? 0 : 1;
}
