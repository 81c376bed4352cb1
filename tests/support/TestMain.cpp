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

namespace {
QtMessageHandler qtHandler = nullptr;

// The offscreen platform cannot raise windows; that is no news to a test.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support raise()")) || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    qtHandler(type, context, message);
}
} // namespace

int main(int argc, char** argv)
{
    qtHandler = qInstallMessageHandler(FilterMessages);
    if (!qEnvironmentVariableIsSet("KOVA_WRITER_SETTINGS"))
        qputenv("KOVA_WRITER_SETTINGS", KOVA_SOURCE_DIR "/resources/kova-writer.ini");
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
