/*
 * Shows each message or question as a modal Qt dialog over the active window and returns the
 * answer once it closes. With no active window the parent is null, and the dialog stands on its
 * own.
 */
#include "messageservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void QtMessageService::inform(const QString& text, const QString& title)
{
    QMessageBox::information(QApplication::activeWindow(), title, text, QMessageBox::Ok);
}

bool QtMessageService::ask(const QString& text, const QString& title)
{
    return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtMessageService::askText(const QString& prompt, const QString& title, const QString& initial)
{
    // Built by hand because the static QInputDialog::getText() has no parameter for the button
    // texts.
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annulla"));
    // An empty answer and a cancel look the same to the caller.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString QtMessageService::chooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
}

QString QtMessageService::chooseFileToWrite(const QString& title, const QString& start, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, filter);
}
