#pragma once

#include <QDialog>

QT_BEGIN_NAMESPACE
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
QT_END_NAMESPACE

namespace Tesselo::Settings {

// A small modal dialog assembled top to bottom: labels, fields, a combo box, spacing, and a row
// of buttons at the right.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SettingsDialog(const QString &title, QWidget *parent = nullptr);

    QLabel *addLabel(const QString &text);
    QLineEdit *addInputField(const QString &labelText, const QString &value);
    QComboBox *addComboBox(const QStringList &items, const QString &currentText, bool editable);
    void addSpacing(int height);

    // Created on first use; what is added to the main layout afterwards appears below it.
    QHBoxLayout *buttonLayout();
    QVBoxLayout *mainLayout() const { return m_mainLayout; }

private:
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
};

} // namespace Tesselo::Settings
