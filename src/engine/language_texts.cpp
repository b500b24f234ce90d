/*
 * Reads the embedded text table once into a shared hash and hands out each language's texts as a
 * list of consecutive numbered entries, so a caller loads a block once and then looks texts up by
 * index.
 */
#include "language_texts.h"

#include <QFile>
#include <QHash>

namespace valmora {
namespace {

// The embedded table: one entry a line, "number<TAB>text", "\n" standing for a line feed.
QHash<int, QString> readStringTable() {
    QHash<int, QString> table;
    QFile file(QStringLiteral(":/strings/language_blocks.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return table;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool isNumber = false;
        const int number = line.left(tab).toInt(&isNumber);
        // Without a tab, left(-1) yields the whole line, so a bare number would pass toInt; the
        // tab test drops such a line.
        if (tab < 0 || !isNumber) {
            continue;
        }
        QString text = line.mid(tab + 1);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        table.insert(number, text);
    }
    return table;
}

const QHash<int, QString>& stringTable() {
    static const QHash<int, QString> table = readStringTable();
    return table;
}

}  // namespace

QStringList loadLanguageBlock(int languageBase) {
    QStringList block;
    for (int n = languageBase;; ++n) {
        const QString text = stringTable().value(n);
        // A missing entry and an empty entry both end the block: entries 100, 101 and 103 give a
        // block of two texts.
        if (text.isEmpty()) {
            return block;
        }
        block.append(text);
    }
}

QString languageText(const QStringList& languageStrings, int k) {
    return languageStrings.value(k);
}

}  // namespace valmora
