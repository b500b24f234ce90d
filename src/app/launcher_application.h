#pragma once

#include <QApplication>

#include <functional>

namespace valmora {

// The application object: an error that escapes a handler is shown with the standard error
// display, and the program goes on.
class LauncherApplication : public QApplication {
  public:
    LauncherApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void setErrorDisplay(std::function<void(const QString& message)> display) {
        errorDisplay_ = std::move(display);
    }
    void showError(const QString& message) const;

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    std::function<void(const QString& message)> errorDisplay_;
};

}  // namespace valmora
