// The window tests share one application object, the launcher's own.

#include "launcher_application.h"
#include "news_panel.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    valmora::prepareNewsEngine();
    valmora::LauncherApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
