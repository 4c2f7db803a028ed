#include "settingsdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Tesselo::Settings {

SettingsDialog::SettingsDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_mainLayout(new QVBoxLayout(this))
{
    setWindowTitle(title);
    // The dialog takes its size from its contents and cannot be stretched beyond them.
    m_mainLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

QLabel *SettingsDialog::addLabel(const QString &text)
{
    auto label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMinimumWidth(300);
    m_mainLayout->addWidget(label);
    return label;
}

QLineEdit *SettingsDialog::addInputField(const QString &labelText, const QString &value)
{
    auto grid = new QGridLayout;
    auto label = new QLabel(labelText, this);
    auto field = new QLineEdit(value, this);
    field->setMinimumWidth(200);
    grid->addWidget(label, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->setColumnStretch(1, 1);
    m_mainLayout->addLayout(grid);
    return field;
}

QComboBox *
SettingsDialog::addComboBox(const QStringList &items, const QString &currentText, bool editable)
{
    auto box = new QComboBox(this);
    box->addItems(items);
    // Set while the box is not yet editable: a text that is no item is ignored and the first
    // item stays selected, also once the box accepts typing.
    box->setCurrentText(currentText);
    box->setMinimumWidth(300);
    box->setEditable(editable);
    m_mainLayout->addWidget(box);
    return box;
}

void SettingsDialog::addSpacing(int height)
{
    m_mainLayout->addSpacing(height);
}

QHBoxLayout *SettingsDialog::buttonLayout()
{
    if (!m_buttonLayout) {
        m_buttonLayout = new QHBoxLayout;
        m_buttonLayout->addStretch();
        m_mainLayout->addLayout(m_buttonLayout);
    }
    return m_buttonLayout;
}

} // namespace Tesselo::Settings
