#include "chat/MemberListModel.h"
#include "chat/ChannelMember.h"
#include "common/WireText.h"
#include <QTimer>
#include <algorithm>
#include <numeric>

int MemberListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(labels.size());
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return DecodeWireText(labels.at(index.row()));
    if (role == LabelRole)
        return labels.at(index.row());
    return {};
}

void MemberListModel::AppendRow(const QByteArray& label) {
    const int row = int(labels.size());
    beginInsertRows({}, row, row);
    if (sortedRows == row && (row == 0 || labels.last() <= label))
        ++sortedRows;
    labels.append(label);
    endInsertRows();
}

void MemberListModel::RemoveRow(int row) {
    beginRemoveRows({}, row, row);
    labels.removeAt(row);
    if (row < sortedRows)
        --sortedRows;
    endRemoveRows();
}

void MemberListModel::SetLabel(int row, const QByteArray& label) {
    labels[row] = label;
    const bool inOrder =
        (row == 0 || labels[row - 1] <= label) && (row + 1 >= sortedRows || label <= labels[row + 1]);
    if (row < sortedRows && !inOrder)
        sortedRows = row;
    emit dataChanged(index(row), index(row));
}

void MemberListModel::Clear() {
    beginResetModel();
    labels.clear();
    sortedRows = 0;
    endResetModel();
}

int MemberListModel::FindRow(const QByteArray& nick, const QByteArray& label) const {
    const QByteArray wanted = nick.trimmed();
    if (!label.isEmpty()) {
        const auto sortedEnd = labels.begin() + sortedRows;
        const auto found = std::lower_bound(labels.begin(), sortedEnd, label);
        if (found != sortedEnd && *found == label && StrippedLabelView(label) == wanted)
            return int(found - labels.begin());
        for (int row = sortedRows; row < labels.size(); ++row)
            if (labels.at(row) == label && StrippedLabelView(label) == wanted)
                return row;
    }
    for (int row = 0; row < labels.size(); ++row)
        if (StrippedLabelView(labels.at(row)) == wanted)
            return row;
    return -1;
}

void MemberListModel::ScheduleSort() {
    if (sortPending)
        return;
    sortPending = true;
    QTimer::singleShot(0, this, &MemberListModel::SortNow);
}

void MemberListModel::SortNow() {
    if (!sortPending)
        return;
    sortPending = false;
    std::vector<int> order(labels.size());
    std::iota(order.begin(), order.end(), 0);
    // QByteArray compares byte-wise, so "@" labels lead and upper case precedes lower case.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return labels[a] < labels[b]; });
    sortedRows = int(labels.size());
    if (std::is_sorted(order.begin(), order.end()))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QByteArrayList sorted;
    sorted.reserve(labels.size());
    std::vector<int> newRowOf(labels.size());
    for (int newRow = 0; newRow < int(order.size()); ++newRow) {
        sorted.append(labels[order[newRow]]);
        newRowOf[order[newRow]] = newRow;
    }
    labels = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newRowOf[old.row()]));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
