/*
 * Checks client paths against what a manifest can carry. isValidUtf8 walks the text one sequence
 * at a time: the lead byte fixes the sequence length, the allowed range of the second byte depends
 * on the lead, and later bytes must be continuation bytes. nameProblem reports the first rule a
 * path breaks, and caseCollisions groups paths by their Qt case-folded form.
 */
#include "name_rules.h"

#include <QString>

#include <map>

namespace valmora::kitforge {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // The bytes C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    // Bytes F5 and above would start values past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The range the byte after `lead` must lie in; it is narrower than 80..BF for the leads whose
// sequences could otherwise be overlong, encode a surrogate or exceed U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return second >= 0x80 && second <= 0xBF;
    }
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(lead);
        // A sequence cut short by the end of the text is invalid.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // For the bytes E0 80 80, the second byte lies below A0, so that overlong form of
            // U+0000 is refused.
            const bool fits = k == 1 ? secondByteFits(lead, next) : (next >= 0x80 && next <= 0xBF);
            if (!fits) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::optional<std::string> nameProblem(const std::string& path) {
    if (!isValidUtf8(path)) {
        return "the name is not valid UTF-8";
    }
    if (path.find('\\') != std::string::npos) {
        return "the name holds a backslash";
    }
    if (path.find('*') != std::string::npos) {
        return "the name holds a \"*\"";
    }
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return "the name holds a control character";
        }
    }
    // The length is measured in bytes, so a name made of multi-byte characters reaches the limit
    // sooner.
    if (path.size() > kMaxPathBytes) {
        return "the path is longer than " + std::to_string(kMaxPathBytes) + " bytes";
    }
    return std::nullopt;
}

std::vector<std::vector<std::string>> caseCollisions(const std::vector<std::string>& paths) {
    // std::map keeps its keys ordered, so groups come out in the order of their folded paths.
    std::map<QString, std::vector<std::string>> byFoldedPath;
    for (const std::string& path : paths) {
        byFoldedPath[QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))
                         .toCaseFolded()]
            .push_back(path);
    }
    std::vector<std::vector<std::string>> groups;
    for (auto& [folded, group] : byFoldedPath) {
        // A group of one is a unique name and is dropped.
        if (group.size() > 1) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

}  // namespace valmora::kitforge
