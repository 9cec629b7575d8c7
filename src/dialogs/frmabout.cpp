/*
 * Builds the version dialog once, in its constructor: a title, the version line, a read-only
 * description and an OK button that accepts. The labels are created first and get their final
 * texts at the end, from the program's version constants.
 */
#include "frmabout.h"

#include "core/helpkey.h"
#include "core/helptopics.h"
#include "pentaroversion.h"
#include "resources/scrollingcontent.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString FrmAbout::versionText(int major, int minor, int revision)
{
    // Each arg() fills the lowest-numbered marker left, so the call order is major, minor,
    // revision: 1, 0, 3 reads "1.0.3". The rest of the line is fixed text.
    return QStringLiteral("Versione %1.%2.%3 - Ottobre 2004").arg(major).arg(minor).arg(revision);
}

FrmAbout::FrmAbout(HelpService& help, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Informazioni sulla versione"));

    m_lblTitle = new QLabel(QStringLiteral("Titolo applicazione"), this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont title = m_lblTitle->font();
    title.setPointSizeF(title.pointSizeF() * 2);
    title.setBold(true);
    m_lblTitle->setFont(title);

    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));

    m_text2 = new QPlainTextEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    m_text2->setPlainText(QStringLiteral(
        "Pentaro è un programma per chi studia musica: esercizi di lettura delle note sul "
        "pentagramma, riconoscimento a orecchio di note, intervalli e accordi, un metronomo e "
        "un compositore di melodie.\n\n"
        "Premi F1 in qualsiasi finestra per aprire l'aiuto."));
    m_text2->setMinimumHeight(110);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    // As the default button, OK also answers Return.
    m_cmdOk->setDefault(true);
    connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    // The stretch takes the spare width and keeps OK at the right edge.
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);
    // This layout is created without a parent, because it is handed to ScrollingContent::install
    // below rather than set on the dialog here.
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_lblTitle);
    layout->addWidget(m_lblVersion);
    // Stretch 1 gives the description the extra height when the dialog grows; the other rows have
    // no stretch factor.
    layout->addWidget(m_text2, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Resizable);
    resize(420, 280);

    bindHelpKey(*this, help, HelpTopic::About);

    // Opening fills the texts from the program's own version numbers.
    m_lblTitle->setText(QStringLiteral("Pentaro"));
    m_lblVersion->setText(versionText(PentaroVersion::major, PentaroVersion::minor, PentaroVersion::revision));
}
