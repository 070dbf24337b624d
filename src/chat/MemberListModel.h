#pragma once
#include <QAbstractListModel>
#include <QByteArrayList>

// The rows of a channel's user list: one label per present member, kept in ascending byte-wise
// order of the labels. Sorting is deferred to the end of the event-loop pass, so a burst of
// joins costs one sort instead of one per join; the order seen afterwards is the same.
class MemberListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int LabelRole = Qt::UserRole; // the label as wire bytes

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void AppendRow(const QByteArray& label);
    void RemoveRow(int row);
    void SetLabel(int row, const QByteArray& label);
    void Clear();
    const QByteArray& Label(int row) const { return labels.at(row); }
    const QByteArrayList& Labels() const { return labels; }
    // The row whose stripped label equals the nick; -1 when there is none. With the label the
    // row is expected to hold, the sorted rows are searched by halving first, so that a burst of
    // parts in a large channel does not walk the list once per part.
    int FindRow(const QByteArray& nick, const QByteArray& label = {}) const;

    // Asks for a sort at the end of this event-loop pass.
    void ScheduleSort();
    // Sorts now if a sort is pending.
    void SortNow();

private:
    QByteArrayList labels;
    int sortedRows = 0; // the leading rows known to be in order; rows appended since may follow
    bool sortPending = false;
};
