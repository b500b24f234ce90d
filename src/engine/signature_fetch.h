#pragma once

#include "transfer_driver.h"

#include <QByteArray>

#include <string>

namespace valmora {

// "files.xml.sig" holds a line or two of base64; anything longer is not a signature file.
constexpr qsizetype kSignatureFileSizeLimit = 4096;

struct SignatureFile {
    QByteArray bytes;
    TransferOutcome outcome;
    bool tooLarge = false;  // the reply passed kSignatureFileSizeLimit and was cut off

    bool fetched() const { return outcome.ok() && !tooLarge; }
};

// Fetches the signature file at `url` through the pass's driver, on a handle of its own.
SignatureFile fetchSignatureFile(TransferDriver& transfers, const std::string& url);

}  // namespace valmora
