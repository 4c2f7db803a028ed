#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the next modal dialog that opens, the way a person would: it waits for the dialog to
// be shown, records what it said and then acts on it. The timer keeps looking until it finds
// one, so the call that opens the dialog can simply block in exec().
struct ModalSeen
{
    bool found = false;
    QString className;
    QString title;
    QString text;
};

inline std::shared_ptr<ModalSeen> whenModalOpens(const std::function<void(QDialog *)> &act)
{
    auto seen = std::make_shared<ModalSeen>();
    auto timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, act] {
        auto dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        seen->found = true;
        seen->className = QString::fromLatin1(dialog->metaObject()->className());
        seen->title = dialog->windowTitle();
        if (auto box = qobject_cast<QMessageBox *>(dialog))
            seen->text = box->text();
        act(dialog);
    });
    timer->start();
    return seen;
}

// Clicks the given button of the next message box.
inline std::shared_ptr<ModalSeen> answerMessageBox(QMessageBox::StandardButton button)
{
    return whenModalOpens([button](QDialog *dialog) {
        if (auto box = qobject_cast<QMessageBox *>(dialog)) {
            if (QAbstractButton *b = box->button(button)) {
                b->click();
                return;
            }
        }
        dialog->reject();
    });
}
