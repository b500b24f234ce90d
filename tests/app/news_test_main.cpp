// The news panel's tests, on a real display (ctest runs each under an Xvfb of its own, in a
// process of its own, as the launcher holds a single news panel for its life): the web engine
// renders there as it does for a player.

#include "launcher_application.h"
#include "news_panel.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    valmora::prepareNewsEngine();
    valmora::LauncherApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
