#pragma once

#include <QString>
#include <QStringList>

namespace valmora {

// Base numbers of the two interface languages.
constexpr int kEnglishBase = 0;
constexpr int kPortugueseBase = 100;

// The block of interface texts that starts at `languageBase`: entries base, base+1, ... up to
// the last one before the first missing or empty entry. Entry base+k stands at index k.
QStringList loadLanguageBlock(int languageBase);

// Text k of a block, or an empty text when the block has no such entry.
QString languageText(const QStringList& languageStrings, int k);

}  // namespace valmora
