#pragma once

#include <QApplication>

namespace valmora::test {

// The one QApplication of a test program, created on first use (offscreen in the test runs).
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "valmora-components-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace valmora::test
