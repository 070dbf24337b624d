#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class ProfileStore;

// The timed macros: one row per macro, the cell texts are the data. Rows are kept in the order
// of the number in their number cell at the moment they were inserted (1, 2, ... 10, 11); editing
// a cell later does not move its row. Rows are shown, saved and fired in this order.
class MacroTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, KeyColumn, DelayColumn, SeriesColumn, ColumnCount };

    explicit MacroTable(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QString Cell(int row, int column) const;
    // "Add Macro": number count + 1, key "None", delay "Off", series "None".
    void AddMacro();
    // Inserts the four cell texts where their number sorts; returns the new row.
    int InsertMacro(const QStringList& cells);
    // Deletes the row and renumbers the rest 1..n.
    void DeleteMacro(int row);
    // The end of an in-place edit: an empty text changes nothing; a delay that reads as 0
    // becomes "Off".
    void SetCellText(int row, int column, const QString& text);

    // MacroCount rows of MacKey%d, MacDelay%d and MacFollow%d from the "Macros" section.
    void LoadMacros(ProfileStore& store);
    // The rows in their order under 1..n; keys of a longer earlier table stay but are not read.
    bool SaveMacros(ProfileStore& store) const;

private:
    QList<QStringList> rows;
};
