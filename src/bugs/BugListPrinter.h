#pragma once
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

class QPrinter;

// One row of the bug list as shown: the cells "when", ".where", "from" and "Description".
struct BugRow {
    QString when;
    QString where;
    QString from;
    QString description;
};

// Prints the rows page by page under a header with "UO Gold Bug Report from Vantor" at the
// left, `printedAt` in the locale's long format at the right and a rule below. Long
// descriptions wrap. Returns false when the printer (or the PDF file) could not be opened.
bool PrintBugList(QPrinter& printer, const QList<BugRow>& rows, const QDateTime& printedAt,
                  const QLocale& locale = QLocale());
