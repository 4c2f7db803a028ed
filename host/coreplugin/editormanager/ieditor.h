#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Core {

class IDocument;

// One editor of a document: the widget the editor area shows. The editor owns its widget.
class IEditor : public QObject
{
    Q_OBJECT

public:
    IEditor();
    ~IEditor() override;

    virtual IDocument *document() const = 0;
    QWidget *widget() const { return m_widget; }

protected:
    void setWidget(QWidget *widget) { m_widget = widget; }

private:
    QPointer<QWidget> m_widget;
};

} // namespace Core
