#pragma once

#include <coreplugin/ioutputpane.h>

#include <QPointer>

namespace Tesselo::Chat {

// The chat as a pane of the host's bottom output area, "Tesselo Chat", with a conversation of
// its own. The area gets a light holder whenever it asks for the pane's widget; the chat widget
// comes into it when the pane is first shown (loading the chat view library then). The pane
// owns both for as long as it lives.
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

    // Null until the pane was first shown: the chat view library's surface, or the text saying
    // why the library could not be loaded.
    QWidget *chatWidget() const { return m_chatWidget; }

private:
    void makeChat();

    // Guarded: the output area may delete the widget it was given when it goes first.
    QPointer<QWidget> m_holder;
    QPointer<QWidget> m_chatWidget;
    // Made once: a widget the area deleted is not made again.
    bool m_widgetMade = false;
};

} // namespace Tesselo::Chat
