#include "macro/MacroTable.h"

#include "common/ProfileStore.h"

#include <algorithm>

namespace {

struct Header {
    const char* text;
    const char* toolTip;
};

const Header kHeaders[MacroTable::ColumnCount] = {
    {"Macro#", "Just the Macro Number"},
    {"Keys/Mouse", "The Keys (or Mouse position) used by the macro"},
    {"Delay (sec) 0 = off", "How many seconds to wait until the macro is redone."},
    {"Series Base (sec)", "Inoperable"},
};

const QString kSection = QStringLiteral("Macros");

// A table is a handful of rows; a hand-edited count must not make the load allocate millions.
constexpr int kMaxMacros = 1000;

} // namespace

int MacroTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

int MacroTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MacroTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Cell(index.row(), index.column());
}

QVariant MacroTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[section].text);
    if (role == Qt::ToolTipRole)
        return QString::fromLatin1(kHeaders[section].toolTip);
    return {};
}

Qt::ItemFlags MacroTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != NumberColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

bool MacroTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() == NumberColumn)
        return false;
    SetCellText(index.row(), index.column(), value.toString());
    return true;
}

QString MacroTable::Cell(int row, int column) const {
    if (row < 0 || row >= rows.size() || column < 0 || column >= ColumnCount)
        return {};
    return rows[row][column];
}

void MacroTable::AddMacro() {
    InsertMacro({QString::number(rows.size() + 1), QStringLiteral("None"), QStringLiteral("Off"),
                 QStringLiteral("None")});
}

int MacroTable::InsertMacro(const QStringList& cells) {
    QStringList row = cells.mid(0, ColumnCount);
    while (row.size() < ColumnCount)
        row << QString();
    const auto at =
        std::upper_bound(rows.cbegin(), rows.cend(), row, [](const QStringList& a, const QStringList& b) {
            return AtoI(a[NumberColumn]) < AtoI(b[NumberColumn]);
        });
    const int position = int(at - rows.cbegin());
    beginInsertRows({}, position, position);
    rows.insert(position, row);
    endInsertRows();
    return position;
}

void MacroTable::DeleteMacro(int row) {
    if (row < 0 || row >= rows.size())
        return;
    beginRemoveRows({}, row, row);
    rows.removeAt(row);
    endRemoveRows();
    for (int i = 0; i < rows.size(); ++i)
        rows[i][NumberColumn] = QString::number(i + 1);
    if (!rows.isEmpty())
        emit dataChanged(index(0, NumberColumn), index(int(rows.size()) - 1, NumberColumn));
}

void MacroTable::SetCellText(int row, int column, const QString& text) {
    if (row < 0 || row >= rows.size() || column <= NumberColumn || column >= ColumnCount || text.isEmpty())
        return;
    rows[row][column] = column == DelayColumn && AtoI(text) == 0 ? QStringLiteral("Off") : text;
    emit dataChanged(index(row, column), index(row, column));
}

void MacroTable::LoadMacros(ProfileStore& store) {
    const int count = std::min(AtoI(store.GetString(kSection, QStringLiteral("MacroCount"))), kMaxMacros);
    for (int n = 1; n <= count; ++n) {
        const QString number = QString::number(n);
        InsertMacro({QString::number(rows.size() + 1), store.GetString(kSection, "MacKey" + number),
                     store.GetString(kSection, "MacDelay" + number),
                     store.GetString(kSection, "MacFollow" + number)});
    }
}

bool MacroTable::SaveMacros(ProfileStore& store) const {
    bool saved = store.WriteInt(kSection, QStringLiteral("MacroCount"), int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QString number = QString::number(i + 1);
        saved = store.WriteString(kSection, "MacKey" + number, rows[i][KeyColumn]) && saved;
        saved = store.WriteString(kSection, "MacDelay" + number, rows[i][DelayColumn]) && saved;
        saved = store.WriteString(kSection, "MacFollow" + number, rows[i][SeriesColumn]) && saved;
    }
    return saved;
}
