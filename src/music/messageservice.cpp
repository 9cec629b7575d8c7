/*
 * Shows each message as a modal Qt box over the active window; closing the question without
 * choosing Yes counts as No.
 */
#include "messageservice.h"

#include <QApplication>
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
