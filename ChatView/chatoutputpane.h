#pragma once

#include "chatwidget.h"

#include <coreplugin/ioutputpane.h>

#include <QPointer>

namespace Tesselo::Chat {

// The chat as a pane of the host's bottom output area, "Tesselo Chat", with a conversation of
// its own. The pane owns its chat widget for as long as it lives.
class ChatOutputPane : public Core::IOutputPane
{
    Q_OBJECT

public:
    explicit ChatOutputPane(QObject *parent = nullptr);
    ~ChatOutputPane() override;

    QWidget *outputWidget(QWidget *parent) override;
    QList<QWidget *> toolBarWidgets() const override;
    void clearContents() override;
    void visibilityChanged(bool visible) override;
    void setFocus() override;
    bool hasFocus() const override;
    bool canFocus() const override;
    bool canNavigate() const override;
    bool canNext() const override;
    bool canPrevious() const override;
    void goToNext() override;
    void goToPrev() override;

    ChatWidget *chatWidget() const { return m_chatWidget; }

private:
    // Guarded: the output area may delete the widget it was given when it goes first.
    QPointer<ChatWidget> m_chatWidget;
};

} // namespace Tesselo::Chat
