#include "macro/MacroPanel.h"

#include "common/AppSettings.h"
#include "common/PasswordKeyring.h"
#include "common/Prompts.h"
#include "macro/MacroEngine.h"
#include "macro/MacroTable.h"
#include "macro/MouseClickSetup.h"
#include "macro/RemoteControl.h"
#include "macro/RemotePasswordDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QWindow>

namespace {

const QString kMouseChoice = QStringLiteral("Mouse...");

// The key cell's drop-down: F1 to F12 and "Mouse...", which opens the mouse click setup.
class MacroKeyDelegate : public QStyledItemDelegate {
public:
    explicit MacroKeyDelegate(MacroPanel* panel) : QStyledItemDelegate(panel), panel(panel) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != MacroTable::KeyColumn)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* list = new QComboBox(parent);
        for (int key = 1; key <= 12; ++key)
            list->addItem(QStringLiteral("F%1").arg(key));
        list->addItem(kMouseChoice);
        // A choice in the list is the end of the edit, without a further click or key.
        auto* self = const_cast<MacroKeyDelegate*>(this);
        connect(list, &QComboBox::activated, self, [self, list] {
            emit self->commitData(list);
            emit self->closeEditor(list);
        });
        return list;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* list = qobject_cast<QComboBox*>(editor);
        if (!list) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        const int current = list->findText(index.data().toString());
        list->setCurrentIndex(current >= 0 ? current : 0);
        list->showPopup();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* list = qobject_cast<QComboBox*>(editor);
        if (!list) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (!list->currentText().contains(QLatin1String("Mouse.."))) {
            model->setData(index, list->currentText());
            return;
        }
        // The setup is a modal dialog: open it once the editor has gone.
        const int row = index.row();
        QTimer::singleShot(0, panel, [panel = panel, row] { panel->EditMouseMacro(row); });
    }

private:
    MacroPanel* panel;
};

} // namespace

MacroPanel::MacroPanel(MacroPanelServices services, QWidget* parent)
    : QDialog(parent), services(services), view(new QTableView), useMacros(new QCheckBox),
      passwordNote(new QLabel) {
    setWindowTitle(tr("Vantor Macro Control"));
    // A window of its own, not a dialog of the main window: window managers minimise a dialog's
    // main window with it.
    setWindowFlags(Qt::Window);
    view->setModel(&services.table);
    view->setItemDelegate(new MacroKeyDelegate(this));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click selects a row; a click on the row that has the focus edits the cell.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view->setSortingEnabled(false);
    view->verticalHeader()->hide();
    // Columns as wide as their headings, so that no heading is cut at any font size.
    int tableWidth = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < MacroTable::ColumnCount; ++column) {
        const int width = view->horizontalHeader()->sectionSizeHint(column);
        view->setColumnWidth(column, width);
        tableWidth += width;
    }
    view->setMinimumWidth(tableWidth);

    useMacros->setText(tr("&Use Macros (On/Off) (F7)"));
    useMacros->setChecked(services.engine.UseMacros());
    connect(useMacros, &QCheckBox::toggled, &services.engine, &MacroEngine::SetUseMacros);
    connect(&services.engine, &MacroEngine::UseMacrosChanged, useMacros, &QCheckBox::setChecked);

    AppSettings& settings = services.settings;
    auto* allowRemote = new QCheckBox(tr("Allow &Remote Macro Control"));
    allowRemote->setChecked(settings.AllowRemoteControl);
    connect(allowRemote, &QCheckBox::toggled, this,
            [&settings](bool on) { settings.AllowRemoteControl = on; });
    auto* onStartup = new QCheckBox(tr("&Auto Use Macros on Startup"));
    onStartup->setChecked(settings.RunMacrosOnStartup);
    connect(onStartup, &QCheckBox::toggled, this, [&settings](bool on) { settings.RunMacrosOnStartup = on; });
    passwordNote->setTextFormat(Qt::PlainText);
    passwordNote->setWordWrap(true);
    UpdatePasswordNote();

    const auto button = [this](const QString& text, auto action) {
        auto* created = new QPushButton(text);
        created->setAutoDefault(false);
        connect(created, &QPushButton::clicked, this, action);
        return created;
    };
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Timed Macro List:")), 0, 0);
    layout->addWidget(view, 1, 0, 7, 1);
    layout->addWidget(useMacros, 1, 1);
    layout->addWidget(allowRemote, 2, 1);
    layout->addWidget(passwordNote, 3, 1);
    layout->addWidget(onStartup, 4, 1);
    layout->addWidget(button(tr("Set Remote Control Pass&word"), &MacroPanel::SetRemotePassword), 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(tr("Add &Macro"), [this] { this->services.table.AddMacro(); }));
    buttons->addWidget(button(tr("&Delete Macro"), &MacroPanel::DeleteFocusedMacro));
    buttons->addWidget(button(tr("&Hide Window"), &QWidget::hide));
    layout->addLayout(buttons, 8, 0, 1, 2);
}

void MacroPanel::EditMouseMacro(int row) {
    MouseClickSetup setup(services.link, services.system, this);
    if (const auto macro = ParseMouseMacro(services.table.Cell(row, MacroTable::KeyColumn)))
        setup.SetMacro(*macro);
    if (setup.exec() == QDialog::Accepted)
        services.table.SetCellText(row, MacroTable::KeyColumn, setup.KeyText());
}

// The password goes to the keyring at once; without one it lasts until the program ends (the
// settings file never holds it), which is said the first time.
void MacroPanel::SetRemotePassword() {
    RemotePasswordDialog dialog(services.prompts, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString password = dialog.Password();
    services.settings.RemotePassword = password;
    const QString entry = QString::fromLatin1(AppSettings::kRemotePasswordEntry);
    bool kept = true;
    if (password.isEmpty())
        services.keyring.DeletePassword(entry);
    else
        kept = services.keyring.WritePassword(entry, password);
    if (!kept && !keyringMissingSaid) {
        keyringMissingSaid = true;
        services.prompts.MessageBox(tr("No keyring is available on this desktop, so the remote password is "
                                       "kept only until Vantor ends."),
                                    dialog.windowTitle());
        // The message belongs to the main window and brought it to the front; come back above it.
        raise();
        activateWindow();
    }
    UpdatePasswordNote();
}

void MacroPanel::DeleteFocusedMacro() {
    const QModelIndex focused = view->currentIndex();
    if (focused.isValid())
        services.table.DeleteMacro(focused.row());
}

void MacroPanel::UpdatePasswordNote() {
    const QString& password = services.settings.RemotePassword;
    const QString note = password.isEmpty()
                             ? tr("No remote password is set: remote control is refused until one is.")
                             : RemoteControl::PasswordProblem(password);
    passwordNote->setText(note);
    passwordNote->setVisible(!note.isEmpty());
}

void MacroPanel::showEvent(QShowEvent* event) {
    // Qt makes a window with a parent transient for it, before it is shown.
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
    QDialog::showEvent(event);
    emit VisibleChanged(true);
}

void MacroPanel::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit VisibleChanged(false);
}
