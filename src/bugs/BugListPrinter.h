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

// Where a printout to a PDF file goes unless the player says otherwise: the documents folder,
// or the home folder where there is none.
QString DefaultPrintFile();

// Prints the rows page by page under a header with "UO Gold Bug Report from Vantor" at the
// left, `printedAt` in the locale's long format at the right and a rule below. Long
// descriptions wrap; the other columns are as wide as their widest cell where the page allows.
// Returns false when the printer (or the PDF file) could not be opened.
bool PrintBugList(QPrinter& printer, const QList<BugRow>& rows, const QDateTime& printedAt,
                  const QLocale& locale = QLocale());
