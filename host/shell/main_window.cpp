/*
 * Builds the main window and wires its parts to one another. The constructor connects the web
 * view, the channel object, the menu, the key router and the drop watcher, then loads the page
 * last. Menu clicks travel from the menu through a callback to the channel as events, while menu
 * keys reported by the page come back from the channel to the menu. The channel also answers
 * whether a batch is journalled, which decides if closing the window asks first.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "../bridge/batch_journal.h"
#include "app_menu.h"
#include "drop_watcher.h"
#include "editing_keys.h"
#include "host_channel.h"
#include "page_scheme.h"
#include "web_page.h"

namespace quorrel {
namespace {

constexpr int kWidth = 1250;
constexpr int kHeight = 800;

// The page's side of the web channel, run before any page script.
QWebEngineScript webChannelScript() {
    QFile source(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    source.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(QString::fromUtf8(source.readAll()));
    // Creation of the document is the earliest point, and the main world is the one the page's own
    // scripts run in; a later point or an isolated world would leave them without the channel's
    // classes.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Nothing the page does is kept: no storage name makes the profile off the record.
QWebEngineProfile* makeProfile(QObject* parent, HostChannel* channel) {
    auto* profile = new QWebEngineProfile(parent);
    // The scheme handler belongs to the profile, not to the channel, so it holds a guarded
    // pointer: once the channel is gone, a request gets the fixed "0\n" instead of reaching a
    // deleted object.
    QPointer<HostChannel> answers(channel);
    auto* scheme = new PageSchemeHandler(
        [answers](qint64 acknowledged) {
            return answers ? answers->takeAnswers(acknowledged) : QByteArray("0\n");
        },
        profile);
    profile->installUrlSchemeHandler(kPageScheme, scheme);
    profile->scripts()->insert(webChannelScript());
    return profile;
}

void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On a free area of 1920 × 1040 at the origin, the centre is (959, 519); a window of 1250
        // × 822 has its own centre at (624, 410), so it moves to (335, 109).
        window.move(available.center() - window.rect().center());
    }
}

}  // namespace

MainWindow::MainWindow(PageServices& services, std::shared_ptr<bridge::BatchJournal> journal)
    : prompts_(*services.prompts),
      channel_(new HostChannel(QStringLiteral("main"), *services.dialogs, this)),
      view_(new QWebEngineView(this)) {
    setWindowTitle(QStringLiteral("Quorrel"));
    channel_->setDialogParent(this);
    channel_->setJournal(std::move(journal));

    auto* page = new WebPage(makeProfile(this, channel_), *services.links, view_);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    auto* webChannel = new QWebChannel(page);
    webChannel->registerObject(QStringLiteral("quorrel"), channel_);
    page->setWebChannel(webChannel);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    setCentralWidget(view_);

    // "使用文档", "反馈问题" and "检查更新..." open the project's pages in the
    // system's browser (the page may open no window of its own); the page is
    // told of every click all the same.
    const ProjectLinks links = readProjectLinks();
    // The links are copied into the callback, but the opener is held by reference, so the services
    // must outlive the menu.
    menu_ = new AppMenu(*this, [this, links, &opener = *services.links](const QString& id) {
        if (const QString address = projectPageAddress(links, id); !address.isEmpty()) {
            opener.open(QUrl(address));
        }
        channel_->emitEvent(menuEventName(id));
    });
    menu_->showProjectLinks(links);
    new EditingKeyRouter(
        view_, [menu = menu_](const QKeySequence& key) { return menu->activateEditingKey(key); });
    connect(channel_, &HostChannel::menuItemRequested, menu_, &AppMenu::activateEditingItem);
    channel_->setWindowControls(this);

    auto* drops = new DropWatcher(this);
    connect(drops, &DropWatcher::dragDrop, channel_, &HostChannel::dragDrop);

    // The page gets the whole 1250 × 800 below the menu bar.
    resize(kWidth, kHeight + menuBar()->sizeHint().height());
    centreOnScreen(*this);
    // Loading comes after the channel is registered and the menu and drop signals are connected,
    // so the page's first scripts already find everything attached.
    view_->load(QUrl(QString::fromLatin1(kStartUrl)));
    view_->setFocus();
}

void MainWindow::setMenuBusy(bool busy) {
    menu_->setBusy(busy);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The question is asked only while a batch is journalled; a refusal ignores the event, which
    // keeps the window open.
    if (channel_->batchJournalled() && !prompts_.confirmQuit(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace quorrel
