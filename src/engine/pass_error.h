#pragma once

#include <QString>

#include <stdexcept>

namespace valmora {

// An error raised inside an operation (file access, number conversion, an invalid digest
// text). Inside a pass it ends the pass and is shown with the standard error display.
class PassError : public std::runtime_error {
  public:
    explicit PassError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace valmora
