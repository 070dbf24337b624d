#include "chat/ChannelWindow.h"
#include "chat/ChannelPropertiesDialog.h"
#include "chat/ChannelRegistrationDialog.h"
#include "chat/ChatInputLine.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "chat/MemberListView.h"
#include "common/ChildWindowHost.h"
#include "common/ColourMarks.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/LineSender.h"
#include "net/MapWindows.h"
#include <QAction>
#include <QFontDialog>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

ChannelWindow::ChannelWindow(const QByteArray& name, const ChatWindowServices& services,
                             std::function<void(const QByteArray&)> openQuery, QWidget* parent)
    : QWidget(parent), services(services), state(name, services.channel),
      input({services.channel.sender, services.console, services.channel.connection}, name),
      view(new ChatTextView(ChatTextView::Mode::Channel, *services.channel.settings, *services.clock)),
      nameList(new MemberListView(state, *services.host, *services.console, *services.actions,
                                  std::move(openQuery))),
      inputLine(new ChannelInputLine(input)) {
    auto* top = new QSplitter(Qt::Horizontal);
    top->addWidget(view);
    top->addWidget(nameList);
    // The member list keeps its width, room for a 30-character nick; the text takes the rest.
    const int listWidth = nameList->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('n'))) +
                          2 * nameList->frameWidth() + nameList->verticalScrollBar()->sizeHint().width();
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 0);
    top->setSizes({2 * listWidth, listWidth});
    // Shared landmarks are offered between the text and the input line.
    auto* text = new QWidget;
    textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    textLayout->addWidget(top, 1);
    auto* rows = new QSplitter(Qt::Vertical);
    rows->addWidget(text);
    rows->addWidget(inputLine);
    rows->setStretchFactor(0, 1);
    rows->setChildrenCollapsible(false);
    inputLine->setMinimumHeight(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows);
    view->SetInputLine(inputLine);
    setFocusProxy(inputLine);
    inputLine->SetNickSource([this] {
        QStringList nicks;
        for (const QByteArray& nick : state.CompletionNicks())
            nicks.append(DecodeWireText(nick));
        return nicks;
    });

    auto* separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    const std::pair<QString, void (ChannelWindow::*)()> commands[] = {
        {tr("New &Map..."), &ChannelWindow::NewMap},
        {tr("Channel &Properties..."), &ChannelWindow::ChannelProperties},
        {tr("Channel &Registration..."), &ChannelWindow::ChannelRegistration},
        {tr("Set &Font"), &ChannelWindow::SetFont}};
    for (const auto& [text, command] : commands)
        connect(view->addAction(text), &QAction::triggered, this, command);

    connect(&state, &ChannelState::LineShown, view, &ChatTextView::AddLine);
    connect(&state, &ChannelState::TextCleared, view, &ChatTextView::Clear);
    connect(&state, &ChannelState::CaptionChanged, this, &ChannelWindow::ShowCaption);
    connect(view, &ChatTextView::LineAdded, this, [this] { this->services.host->MarkActivity(this, 0); });
}

ChannelWindow::~ChannelWindow() {
    services.channel.maps->CloseChannelMaps(state.Name());
    if (partOnClose)
        services.channel.sender->SendLine(Commands::Part(state.Name()));
}

void ChannelWindow::OfferLandmarksTo(LandmarkOffers::Adder add) {
    delete offers;
    offers = new LandmarkOffers(std::move(add));
    textLayout->addWidget(offers);
    connect(offers, &LandmarkOffers::Answered, view, &ChatTextView::AddLine);
    connect(&state, &ChannelState::LandmarkShared, offers, &LandmarkOffers::Offer);
}

void ChannelWindow::MarkOffline() {
    if (offline)
        return;
    offline = true;
    nameList->setEnabled(false);
    view->AddLine(Colour(13) + "Disconnected from the server: this channel is no longer live.");
    ShowCaption();
}

void ChannelWindow::ShowCaption() {
    QString title = DecodeWireText(state.Caption());
    if (offline)
        title += tr(" (not connected)");
    services.host->SetChildTitle(this, title);
}

void ChannelWindow::MarkLeft() {
    left = true;
    partOnClose = false;
    nameList->setEnabled(false);
    view->AddLine(Colour(13) + "You are no longer in " + state.Name() + '.');
}

bool ChannelWindow::Rejoin() {
    if (!left && !offline)
        return false;
    // The text before the loss stays; a line marks where the reconnected talk begins.
    if (offline)
        view->AddLine(Colour(3) + "\u2014 reconnected \u2014");
    left = offline = false;
    partOnClose = true;
    nameList->setEnabled(true);
    state.ClearMembers();
    state.ForgetModes(); // shows the caption
    return true;
}

void ChannelWindow::ShowLine(const QByteArray& line) {
    view->AddLine(line);
}

namespace {
// Runs a modal dialog owned by the channel window and hands it to done when accepted. A kick
// or part from the server can close the window while the dialog runs, deleting the dialog with
// it; nothing of the window is touched then.
template <typename Dialog, typename Done> void RunOwnedDialog(Dialog* dialog, Done done) {
    const QPointer<Dialog> guard(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!guard)
        return;
    if (accepted)
        done(*dialog);
    delete dialog;
}
} // namespace

void ChannelWindow::ChannelProperties() {
    RunOwnedDialog(new ChannelPropertiesDialog(state, this), [this](const ChannelPropertiesDialog& dialog) {
        for (const QByteArray& line : dialog.ChangeLines())
            services.channel.sender->SendLine(line);
    });
}

void ChannelWindow::ChannelRegistration() {
    RunOwnedDialog(new ChannelRegistrationDialog(state.Name(), *services.channel.sender,
                                                 *services.stateListeners, *services.prompts, this),
                   [](const ChannelRegistrationDialog&) {});
}

void ChannelWindow::SetFont() {
    RunOwnedDialog(new QFontDialog(view->ViewFont(), this), [this](const QFontDialog& dialog) {
        const QFont font = dialog.selectedFont();
        view->SetViewFont(font.family(), int(font.pointSizeF() * 20));
    });
}
