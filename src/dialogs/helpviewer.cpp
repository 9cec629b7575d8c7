/*
 * Shows the help pages in a text browser and keeps that window usable while modal dialogs are
 * open. A request arrives as a topic number in showTopic() or as a clicked link in follow(); both
 * check that the file exists and otherwise end in showMissing(). The other half deals with
 * windows: when a dialog blocks the help, stayBeside() makes the help a transient child of that
 * dialog, and modalWindowGone() moves it to the next dialog below, or back to its normal parent,
 * when the dialog goes away.
 */
#include "helpviewer.h"

#include "core/helptopics.h"
#include "resources/scrollingcontent.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <map>

namespace {
// The one list that ties topics to files. pageOf() reads it from number to name and follow() from
// name to number, so each file name should appear once; with two entries the link would get the
// lower topic number.
const std::map<int, QString>& pages()
{
    static const std::map<int, QString> table = {
        {HelpTopic::Contents, QStringLiteral("indice.html")},
        {HelpTopic::Main, QStringLiteral("lettura.html")},
        {HelpTopic::NoteRecognition, QStringLiteral("altezza-nota.html")},
        {HelpTopic::Intervals, QStringLiteral("intervalli.html")},
        {HelpTopic::Chords, QStringLiteral("accordi.html")},
        {HelpTopic::Metronome, QStringLiteral("metronomo.html")},
        {HelpTopic::MetronomeSetup, QStringLiteral("configurazione-metronomo.html")},
        {HelpTopic::Composer, QStringLiteral("composizione.html")},
        {HelpTopic::CopyFromFloppy, QStringLiteral("copia-da-dischetto.html")},
        {HelpTopic::ReferenceChart, QStringLiteral("promemoria.html")},
        {HelpTopic::MidiTest, QStringLiteral("midi-test.html")},
        {HelpTopic::About, QStringLiteral("versione.html")},
    };
    return table;
}

// One look for every page, so the pages themselves stay plain HTML.
const char* const kStyle = R"(
body { font-size: 11pt; }
h1 { color: #804000; font-size: 17pt; }
h2 { color: #804000; font-size: 13pt; margin-top: 14px; }
table.tasti td { padding: 2px 10px 2px 0; }
kbd { font-family: monospace; font-weight: bold; background: #eeeeee; }
.nota { background: #ffffc0; }
)";
}

// An empty result is how showTopic() recognises a number that is not in the table, as opposed to a
// page whose file is absent.
QString HelpViewer::pageOf(int topic)
{
    const auto it = pages().find(topic);
    return it == pages().end() ? QString() : it->second;
}

QString HelpViewer::missingPageText(int topic)
{
    return QStringLiteral("La pagina di aiuto dell'argomento %1 non è disponibile.").arg(topic);
}

HelpViewer::HelpViewer(const QString& helpFolder, QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_folder(helpFolder)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Aiuto di Pentaro"));
    setModal(false);
    // Closing the main window ends the program even while the help is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setSearchPaths({m_folder});
    // The style sheet applies to HTML loaded after it is set, so it has to be in place before the
    // first page.
    m_browser->document()->setDefaultStyleSheet(QString::fromLatin1(kStyle));
    // Links are followed here, so a link to a page that is missing gets the message too.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);

    auto* contents = new QPushButton(QStringLiteral("Indice"), this);
    contents->setObjectName(QStringLiteral("cmdIndice"));
    m_back = new QPushButton(QStringLiteral("Indietro"), this);
    m_back->setObjectName(QStringLiteral("cmdIndietro"));
    m_forward = new QPushButton(QStringLiteral("Avanti"), this);
    m_forward->setObjectName(QStringLiteral("cmdAvanti"));
    auto* close = new QPushButton(QStringLiteral("Chiudi"), this);
    close->setObjectName(QStringLiteral("cmdChiudi"));
    for (QPushButton* b : {contents, m_back, m_forward, close})
        b->setAutoDefault(false);
    // Both start disabled because there is no history yet; from here on the browser's own signals
    // switch them.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    connect(contents, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout;
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Resizable);
    resize(760, 600);
}

void HelpViewer::showTopic(int topic)
{
    m_topic = topic;
    const QString page = pageOf(topic);
    // The name is simply appended, so the folder has to be passed with its final separator.
    const QString path = m_folder + page;
    if (!page.isEmpty() && QFileInfo(path).isFile()) {
        m_browser->setSource(QUrl::fromLocalFile(path));
        return;
    }
    showMissing(topic, path, page.isEmpty());
}

// Takes over what the browser would do by itself. The link is resolved against the page being
// shown, so "accordi.html" is looked for in that page's folder. Targets that are not local files
// go to the desktop's own program.
void HelpViewer::follow(const QUrl& link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (!target.isLocalFile()) {
        QDesktopServices::openUrl(target);
        return;
    }
    // The local path carries no fragment, so a link to a place inside a page still finds its
    // topic. A file that is not in the table leaves the topic at 0.
    const QString file = QFileInfo(target.toLocalFile()).fileName();
    m_topic = 0;
    for (const auto& [topic, page] : pages()) {
        if (page == file) {
            m_topic = topic;
            break;
        }
    }
    if (QFileInfo(target.toLocalFile()).isFile())
        m_browser->setSource(target);
    else
        showMissing(m_topic, target.toLocalFile(), false);
}

void HelpViewer::showMissing(int topic, const QString& path, bool unknownTopic)
{
    // Topic 0 has no number worth showing and gets the general sentence. The path is escaped
    // because it may contain characters that HTML would read as markup, and both texts go into one
    // arg() call, so a percent sign in the path is not taken for a placeholder.
    m_browser->setHtml(QStringLiteral("<h1>Aiuto non disponibile</h1><p>%1</p><p>%2</p>"
                                      "<p>Usa il pulsante <b>Indice</b> per vedere gli argomenti disponibili.</p>")
                           .arg(topic > 0 ? missingPageText(topic).toHtmlEscaped()
                                          : QStringLiteral("La pagina richiesta non è disponibile."),
                                unknownTopic ? QStringLiteral("Nessuna pagina corrisponde a questo argomento.")
                                             : QStringLiteral("Il file %1 manca.").arg(path.toHtmlEscaped())));
}

bool HelpViewer::event(QEvent* event)
{
    // A modal dialog blocks every window but its own. The help joins it as one of its
    // windows, so the student can go on reading beside the dialog.
    if (event->type() == QEvent::WindowBlocked)
        stayBeside(QGuiApplication::modalWindow());
    return QDialog::event(event);
}

// A window whose transient parent is the modal one is not blocked by it, and that is what keeps
// the help usable. The call does nothing before the help has a native window or when there is no
// modal window.
void HelpViewer::stayBeside(QWindow* modal)
{
    QWindow* own = windowHandle();
    // A dialog of the help's own (none today) must keep the help waiting, or the
    // windows would be each other's parent.
    if (!own || !modal || modal == own || own->isAncestorOf(modal, QWindow::IncludeTransients))
        return;
    // One dialog is watched at a time: the filter comes off the previous one before the new one is
    // recorded.
    if (m_modal)
        m_modal->removeEventFilter(this);
    m_modal = modal;
    modal->installEventFilter(this);
    // A dialog can be destroyed without a hide event reaching the filter, so its end is watched as
    // well. The help may come back to the same dialog after a nested one closes, and the unique
    // connection prevents a second call.
    connect(modal, &QObject::destroyed, this, &HelpViewer::modalWindowGone, Qt::UniqueConnection);
    own->setTransientParent(modal);
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Its hide event comes once the dialog no longer counts as modal.
    if (watched == m_modal && event->type() == QEvent::Hide)
        modalWindowGone();
    return QDialog::eventFilter(watched, event);
}

// With a message box open over a dialog, the help is beside the message box; when that closes, the
// dialog is the modal window again and the help moves there. When the dialog closes too, no modal
// window is left and the normal parent returns.
void HelpViewer::modalWindowGone()
{
    if (m_modal)
        m_modal->removeEventFilter(this);
    // Cleared before stayBeside() can run, so that it starts without a previous dialog.
    m_modal = nullptr;
    QWindow* own = windowHandle();
    if (!own)
        return;
    // Back beside the dialog that opened the one just closed, or a window of its own again.
    QWindow* below = QGuiApplication::modalWindow();
    // The visibility test skips a dialog that is still listed as modal but is already hidden.
    if (below && below != own && below->isVisible())
        stayBeside(below);
    else
        own->setTransientParent(parentWidget() ? parentWidget()->window()->windowHandle() : nullptr);
}

void HelpViewer::showContents()
{
    showTopic(HelpTopic::Contents);
}
