#pragma once

#include <QString>

// Text as it may be printed on a terminal: control characters (C0, DEL and C1) are written as
// \xHH, so that a server's text cannot move the cursor, set the window title or clear the
// screen. Line feeds and tabs are kept when `keepLineBreaks` holds (a message's own lines).
QString terminalSafe(const QString& text, bool keepLineBreaks = true);
